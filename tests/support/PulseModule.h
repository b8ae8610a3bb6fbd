#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TestDesktop.h"

namespace marvokel::test {

// A module of the test sound server, unloaded when dropped.
class PulseModule {
 public:
  explicit PulseModule(std::vector<std::string> args) {
    args.insert(args.begin(), {"pactl", "load-module"});
    const auto result = runProgram(args);
    EXPECT_EQ(result.code, 0) << result.errors;
    index_ = result.output.substr(0, result.output.find_first_of("\r\n"));
  }
  ~PulseModule() { unload(); }
  PulseModule(const PulseModule&) = delete;
  PulseModule& operator=(const PulseModule&) = delete;

  // Unloads it now, as a device that goes away.
  void unload() {
    if (!index_.empty()) runProgram({"pactl", "unload-module", index_});
    index_.clear();
  }

 private:
  std::string index_;
};

}  // namespace marvokel::test
