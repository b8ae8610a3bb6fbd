#pragma once

#include <filesystem>

namespace marvokel::config {

// MARVOKEL_CONFIG_DIR when set and not empty (unchanged, possibly relative),
// else <home>/.config/marvokel, with "." when no home can be found. Neither
// checks nor creates the directory.
std::filesystem::path config_dir();

}  // namespace marvokel::config
