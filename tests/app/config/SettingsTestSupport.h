#pragma once

#include <cstdlib>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "app/config/SettingsConfig.h"

namespace marvokel::config::test {

// Reads a settings document that must be valid.
inline SettingsConfig read_ok(std::string_view text) {
  auto record = SettingsConfig::deserialize(text);
  EXPECT_TRUE(record) << text << "\n-> " << (record ? "" : record.error());
  return record ? *record : SettingsConfig{};
}

// Whether Python's own JSON reader accepts `path`.
inline bool python_reads(const std::string& path) {
  const std::string command = "python3 -c 'import json,sys; json.load(open(sys.argv[1]))' '" + path + "'";
  return std::system(command.c_str()) == 0;
}

}  // namespace marvokel::config::test
