#pragma once

#include <cstdio>
#include <string>

namespace marvokel::test {

// Sends this process's standard error into a temporary file while alive, so
// a test can look at the log lines written meanwhile. Not for use from two
// places at once.
class StderrCapture {
 public:
  StderrCapture();
  ~StderrCapture();

  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;

  // Everything written to standard error since the capture began.
  std::string text() const;

 private:
  std::FILE* file_ = nullptr;
  int saved_fd_ = -1;
};

}  // namespace marvokel::test
