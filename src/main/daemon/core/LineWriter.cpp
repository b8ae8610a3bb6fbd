#include "daemon/core/LineWriter.h"

#include <unistd.h>

#include <cerrno>
#include <string>

namespace marvokel::daemon {

void FdLineWriter::writeLine(std::string_view line) {
  std::string whole;
  whole.reserve(line.size() + 1);
  whole.append(line);
  whole.push_back('\n');

  std::lock_guard lock(mutex_);
  const char* p = whole.data();
  std::size_t left = whole.size();
  while (left > 0) {
    const ssize_t n = ::write(fd_, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

LineWriter& standardOutput() {
  static FdLineWriter writer(STDOUT_FILENO);
  return writer;
}

}  // namespace marvokel::daemon
