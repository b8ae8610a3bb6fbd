#include "common/os/WriteAll.h"

#include <unistd.h>

#include <cerrno>

#include "common/os/PipeIo.h"

namespace marvokel::os {

std::expected<void, std::error_code> write_all(int fd, std::string_view bytes) {
  PipeSignalBlock block;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      block.failed_with(error);
      return std::unexpected(std::error_code(error, std::generic_category()));
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

}  // namespace marvokel::os
