#pragma once

#include <string_view>

namespace marvokel::thread {

// Names the calling thread for debuggers and `ps`; the kernel keeps only the
// first 15 bytes, so longer names are cut there.
void set_current_name(std::string_view name);

}  // namespace marvokel::thread
