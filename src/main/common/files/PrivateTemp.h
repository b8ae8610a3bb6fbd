#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace marvokel::files {

// A folder for temporary files that only this user can enter (mode 0700):
// "$XDG_RUNTIME_DIR/marvokel" when the runtime folder is set, else a fresh
// "marvokel-XXXXXX" folder in the system temporary folder, made once per
// process. An existing folder is used only when it is a real directory (not
// a link) owned by this user with no access for others.
std::expected<std::filesystem::path, std::string> private_temp_dir();

// Whether private_temp_dir() is one folder for every process of this user
// (the runtime folder), where a process finds what an earlier one left.
bool private_temp_dir_is_shared();

// Makes `folder` (in an existing parent) a folder only this user can enter:
// created with mode 0700; an existing one is used only when it is a real
// directory (not a link) owned by this user with no access for others.
std::expected<void, std::string> make_private_dir(const std::filesystem::path& folder);

}  // namespace marvokel::files
