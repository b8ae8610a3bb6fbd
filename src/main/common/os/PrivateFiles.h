#pragma once

#include <filesystem>

namespace marvokel::os {

// What this process creates is for its user alone, whatever umask it was
// started with: new files get no permissions for group or others (0600 at
// most), new folders likewise (0700), in this process and the programs it
// starts. They hold captures, keystrokes, cursor tracks and credentials.
// Call first thing in main, before other threads exist.
void keep_new_files_private();

// Takes the group's and others' permissions off `path` when it is this
// user's own file or folder and has any (one an earlier version made open).
// Symbolic links are not followed. False when that was needed and failed.
bool make_private(const std::filesystem::path& path);

// make_private for `folder` and everything below it (links are neither
// followed nor changed). False when any of it failed.
bool make_private_tree(const std::filesystem::path& folder);

}  // namespace marvokel::os
