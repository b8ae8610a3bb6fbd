#include "app/util/file_naming/FileNaming.h"

#include <ctime>

#include <fmt/format.h>

#include "app/config/Defaults.h"
#include "common/text/Utf8.h"

namespace marvokel::file_naming {
namespace {

constexpr std::string_view kForbidden = "/\\?*:\"<>|";

void replace_all(std::string& text, std::string_view token, std::string_view value) {
  for (std::size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + value.size())) {
    text.replace(at, token.size(), value);
  }
}

}  // namespace

LocalDateTime local_date_time(std::chrono::system_clock::time_point time) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm local{};
  ::tzset();
  ::localtime_r(&seconds, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

std::string expand_pattern(std::string_view pattern, std::string_view type_word, std::string_view extension,
                           const LocalDateTime& time) {
  std::string name(pattern);
  // Each step works on the result of the one before: a type word holding
  // "%Y" gets the year too.
  replace_all(name, "%type", type_word);
  replace_all(name, "%Y", fmt::format("{:04}", time.year));
  replace_all(name, "%m", fmt::format("{:02}", time.month));
  replace_all(name, "%d", fmt::format("{:02}", time.day));
  replace_all(name, "%H", fmt::format("{:02}", time.hour));
  replace_all(name, "%M", fmt::format("{:02}", time.minute));
  replace_all(name, "%S", fmt::format("{:02}", time.second));
  for (char& c : name) {
    if (kForbidden.find(c) != std::string_view::npos) c = '-';
  }
  return fmt::format("{}.{}", text::collapse_unicode_whitespace(name), extension);
}

std::string_view pattern_or_default(std::string_view pattern) {
  return text::trim_unicode_whitespace(pattern).empty() ? config::kDefaultNamingPattern : pattern;
}

std::string default_screenshot_name(std::string_view extension) {
  return expand_pattern(config::kDefaultNamingPattern, kScreenshotWord, extension,
                        local_date_time(std::chrono::system_clock::now()));
}

}  // namespace marvokel::file_naming
