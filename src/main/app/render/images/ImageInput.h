#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/render/images/ImageDecodeError.h"
#include "app/render/images/ImageFormat.h"

namespace marvokel::images {

// 512 MiB for everything one decode allocates, pixels included.
inline constexpr std::size_t kDecodeBudget = 536'870'912;

// An opened source of encoded image data, consumed by a decode. A file's
// bytes are read whole when it is opened; the format hint is the signature's
// format when the leading bytes match one, else the path's extension.
class ImageInput {
 public:
  static std::expected<ImageInput, ImageDecodeError> open_path(const std::string& path);
  // Bytes in memory carry no extension hint; the caller keeps them alive.
  static ImageInput from_memory(std::span<const std::uint8_t> bytes);

  std::span<const std::uint8_t> bytes() const { return bytes_; }
  const std::optional<ImageFormat>& format() const { return format_; }
  const std::optional<std::string>& extension() const { return extension_; }
  std::size_t budget() const { return budget_; }
  // Tests shrink the budget to show its checks without huge files.
  void set_budget(std::size_t bytes) { budget_ = bytes; }

 private:
  ImageInput() = default;
  void match_signature();

  std::vector<std::uint8_t> owned_;
  std::span<const std::uint8_t> bytes_;
  std::optional<ImageFormat> format_;
  std::optional<std::string> extension_;
  std::size_t budget_ = kDecodeBudget;
};

}  // namespace marvokel::images
