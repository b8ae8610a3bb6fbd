#include <algorithm>
#include "app/render/images/ImageInput.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "common/files/FileIo.h"

namespace marvokel::images {

std::expected<ImageInput, ImageDecodeError> ImageInput::open_path(const std::string& path) {
  ImageInput input;
  auto bytes = files::read_file(path);
  if (!bytes) return std::unexpected(ImageDecodeError{ImageDecodeError::Kind::Io, bytes.error().message()});
  input.owned_.assign(bytes->begin(), bytes->end());
  input.bytes_ = input.owned_;
  const auto ext = std::filesystem::path(path).extension().string();
  if (ext.size() > 1) input.extension_ = ext.substr(1);
  input.match_signature();
  return input;
}

ImageInput ImageInput::from_memory(std::span<const std::uint8_t> bytes) {
  ImageInput input;
  input.bytes_ = bytes;
  input.match_signature();
  return input;
}

void ImageInput::match_signature() {
  if (auto format = format_from_signature(bytes_.first(std::min<std::size_t>(bytes_.size(), 16)))) format_ = format;
}

}  // namespace marvokel::images
