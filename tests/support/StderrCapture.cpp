#include "support/StderrCapture.h"

#include <unistd.h>

#include <stdexcept>

namespace marvokel::test {

StderrCapture::StderrCapture() {
  file_ = std::tmpfile();
  if (file_ == nullptr) throw std::runtime_error("StderrCapture: no temporary file");
  std::fflush(stderr);
  saved_fd_ = ::dup(STDERR_FILENO);
  if (saved_fd_ < 0 || ::dup2(::fileno(file_), STDERR_FILENO) < 0) {
    std::fclose(file_);
    throw std::runtime_error("StderrCapture: cannot redirect standard error");
  }
}

StderrCapture::~StderrCapture() {
  std::fflush(stderr);
  ::dup2(saved_fd_, STDERR_FILENO);
  ::close(saved_fd_);
  std::fclose(file_);
}

std::string StderrCapture::text() const {
  std::fflush(stderr);
  std::string text;
  char buffer[4096];
  for (off_t offset = 0;;) {
    ssize_t n = ::pread(::fileno(file_), buffer, sizeof buffer, offset);
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    offset += n;
  }
  return text;
}

}  // namespace marvokel::test
