#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace marvokel::files {

// Keeps `bytes` as a file of their own in `folder`, named by their SHA-256
// (lower-case hex) followed by `extension`, with mode 0600: the same content
// is written once and found again by every later call. `folder` is made a
// private folder (make_private_dir, its parents as needed) first. Anything other than a regular
// file already under that name is refused, not followed or replaced.
std::expected<std::filesystem::path, std::string> keep_content_file(const std::filesystem::path& folder,
                                                                    std::span<const std::uint8_t> bytes,
                                                                    std::string_view extension);

}  // namespace marvokel::files
