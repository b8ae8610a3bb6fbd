#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace marvokel::files {

// This user's private folder for temporary files (mode 0700, owned by us,
// not a link): "$XDG_RUNTIME_DIR/marvokel" when the runtime folder exists,
// else a folder made once per process with mkdtemp under $TMPDIR (or /tmp).
// /tmp is shared, so temporary files never go there directly. Any thread.
std::expected<std::filesystem::path, std::string> private_temp_dir();

}  // namespace marvokel::files
