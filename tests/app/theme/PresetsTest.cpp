#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/theme/Presets.h"

namespace marvokel::theme {
namespace {

TEST(Presets, ThirteenInTheirFixedOrder) {
  const char* ids[] = {"default", "quentrix-legacy", "catppuccin", "github",    "one",        "dracula", "nord",
                       "tokyo-night", "gruvbox",      "solarized",  "rose-pine", "everforest", "monokai"};
  ASSERT_EQ(presets().size(), std::size(ids));
  for (std::size_t i = 0; i < std::size(ids); ++i) EXPECT_EQ(presets()[i].id, ids[i]);
}

TEST(Presets, OnlySomeSetsGiveAField) {
  std::set<std::string> light_fields, dark_fields;
  for (const auto& preset : presets()) {
    if (preset.light.field) light_fields.insert(std::string(preset.id));
    if (preset.dark.field) dark_fields.insert(std::string(preset.id));
  }
  EXPECT_EQ(light_fields, (std::set<std::string>{"default", "quentrix-legacy", "github"}));
  EXPECT_EQ(dark_fields, (std::set<std::string>{"default", "quentrix-legacy"}));
}

TEST(FindPreset, ExactIdElseDefault) {
  struct Case {
    const char* id;
    const char* found;
  } const cases[] = {
      {"default", "default"}, {"nord", "nord"},      {"rose-pine", "rose-pine"}, {"Default", "default"},
      {"Nord", "default"},    {"", "default"},       {"nord ", "default"},        {"unknown", "default"},
  };
  for (const auto& c : cases) EXPECT_EQ(find_preset(c.id).id, c.found) << '"' << c.id << '"';
  EXPECT_EQ(find_preset("rose-pine").display_name, "Ros\u00e9 Pine");
  EXPECT_EQ(find_preset("default").display_name, "Quentrix");
}

}  // namespace
}  // namespace marvokel::theme
