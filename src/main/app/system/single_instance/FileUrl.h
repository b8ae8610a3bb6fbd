#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace marvokel::single_instance {

// The local path of a file URL ("file:///a/b%20c.png" -> "/a/b c.png"), or
// none when the text is no usable file URL: another scheme (the prefix is
// matched in lower case), a host other than "localhost" or a drive letter
// ("C:"), a ".." component, bytes that are not UTF-8 once decoded, or an
// encoded NUL byte (which would cut the path short at the system call). A "%"
// that starts no escape stays as it is.
std::optional<std::string> path_from_argument(std::string_view argument);

}  // namespace marvokel::single_instance
