// The naming-pattern help: token examples at a given time and the checks a
// typed pattern goes through.
#include <gtest/gtest.h>

#include "app/windows/settings/NamingTokens.h"

namespace marvokel::settings {
namespace {

TEST(NamingTokenHelp, ExamplesShowTheGivenTimeZeroPadded) {
  const auto help = naming_token_help({2026, 3, 7, 9, 5, 3});
  ASSERT_EQ(help.size(), 7u);
  const std::vector<std::pair<std::string_view, std::string>> expected = {
      {"%Y", "2026"}, {"%m", "03"}, {"%d", "07"}, {"%H", "09"}, {"%M", "05"}, {"%S", "03"}, {"%type", "Screenshot"}};
  for (std::size_t i = 0; i < help.size(); ++i) {
    EXPECT_EQ(help[i].token, expected[i].first);
    EXPECT_EQ(help[i].example, expected[i].second);
  }
  EXPECT_EQ(naming_token_help({987, 1, 1, 0, 0, 0})[0].example, "0987");
  EXPECT_EQ(naming_token_lines(help)[0].explanation, "Full year (2026)");
}

TEST(NamingPatternProblem, TheFirstFailingRuleGivesTheMessage) {
  struct Case {
    std::string pattern;
    std::optional<std::string_view> problem;
  };
  const std::string hundred(100, 'a');
  const std::string hundred_accents = [] {
    std::string s;
    for (int i = 0; i < 100; ++i) s += "\xC3\xA9";  // 100 characters, 200 bytes
    return s;
  }();
  for (const auto& c : std::vector<Case>{
           {"%type %Y-%m-%d at %H.%M.%S", std::nullopt},
           {"   ", "Pattern cannot be empty"},
           {"", "Pattern cannot be empty"},
           {hundred, std::nullopt},
           {hundred + "b", "Pattern is too long (max 100 characters)"},
           {hundred_accents, std::nullopt},
           {"%H:%M", "Pattern contains invalid characters"},
           {"%H.%M", std::nullopt},
           {"%type%type", std::nullopt},
           {"a/b", "Pattern contains invalid characters"},
           {"what?", "Pattern contains invalid characters"},
           {"%x %% 100%", std::nullopt},
       }) {
    EXPECT_EQ(naming_pattern_problem(c.pattern), c.problem) << c.pattern;
  }
}

}  // namespace
}  // namespace marvokel::settings
