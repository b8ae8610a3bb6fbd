#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "common/json/JsonFwd.h"
#include "daemon/core/LineWriter.h"

namespace marvokel::test {

// Keeps every line a daemon component writes, for in-process tests.
class RecordingLineWriter final : public daemon::LineWriter {
 public:
  void writeLine(std::string_view line) override {
    std::lock_guard lock(mutex_);
    lines_.emplace_back(line);
  }

  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }

  // The only line written so far, parsed; a test failure when there is not exactly one.
  json::Json single() const;

  void clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

}  // namespace marvokel::test
