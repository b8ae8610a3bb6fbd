#pragma once

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <optional>
#include <system_error>

#include "common/os/UniqueFd.h"

namespace marvokel::os {

// Opens `path` for reading and writing (creating it with `mode`, never
// following a link there) and takes an exclusive advisory lock (flock) on it
// without waiting. The lock lasts as long as the returned descriptor stays
// open, and the kernel drops it when the process ends however it ends, so a
// file left behind never blocks a later start. The descriptor is close-on-exec:
// child processes must not inherit the lock and outlive us holding it.
//
// Gives the locked file, or none when another open file of any process holds
// the lock; errors are real failures (no folder, no permission, ...). A file
// that was removed or replaced while we locked it is opened again, so two
// holders can never each hold a lock on a different file of that name.
std::expected<std::optional<UniqueFd>, std::error_code> try_lock_file(const std::filesystem::path& path,
                                                                       mode_t mode);

}  // namespace marvokel::os
