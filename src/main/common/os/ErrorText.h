#pragma once

#include <string>
#include <system_error>

namespace marvokel::os {

// errno as an error code, right after a failed system call.
std::error_code errno_code();

// The system's text for an errno value ("No such file or directory").
std::string error_message(int error);

// The same followed by the number, for logs and reports that keep it:
// "No such file or directory (os error 2)".
std::string error_message_with_code(int error);

}  // namespace marvokel::os
