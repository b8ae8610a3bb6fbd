#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace marvokel::os {

// Writes every byte to `fd`, retrying partial and interrupted writes. A
// closed pipe gives the error "Broken pipe" instead of SIGPIPE: the signal is
// blocked for the calling thread during the write and a signal raised by it
// is consumed, so the process-wide disposition is left alone.
std::expected<void, std::string> write_all(int fd, std::string_view bytes);

}  // namespace marvokel::os
