#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

#include "app/system/hotkeys/Accelerator.h"

namespace marvokel::test {

// The id a shortcut text binds; a text that does not parse fails the test.
inline std::uint32_t hotkey_id(std::string_view text) {
  const auto hotkey = hotkeys::parse_accelerator(text);
  EXPECT_TRUE(hotkey) << text;
  return hotkey ? hotkey->id() : 0;
}

}  // namespace marvokel::test
