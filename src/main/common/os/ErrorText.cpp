#include "common/os/ErrorText.h"

#include <cerrno>
#include <system_error>

#include <fmt/format.h>

namespace marvokel::os {

std::error_code errno_code() { return std::error_code(errno, std::generic_category()); }

std::string error_message(int error) { return std::generic_category().message(error); }

std::string error_message_with_code(int error) { return fmt::format("{} (os error {})", error_message(error), error); }

}  // namespace marvokel::os
