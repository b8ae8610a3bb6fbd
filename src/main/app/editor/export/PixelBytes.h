#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include <QImage>

// Byte-level steps of the editor's outputs on straight 8-bit RGBA pixels.
namespace marvokel::exporting {

inline constexpr int kJpegQuality = 92;

// Every complete group of four bytes has alpha 255 (a trailing partial
// group is ignored).
bool all_opaque(std::span<const std::uint8_t> rgba);

// RGB by dropping alpha; colour channels unchanged, nothing blended.
std::vector<std::uint8_t> drop_alpha(std::span<const std::uint8_t> rgba);

// A JPEG of 8-bit RGB pixels at `quality`, or the encoder's complaint.
std::expected<std::vector<std::uint8_t>, std::string> encode_jpeg(std::uint32_t width, std::uint32_t height,
                                                                  std::span<const std::uint8_t> rgb,
                                                                  int quality = kJpegQuality);

// A display image of the pixels: the bytes of each complete group of four
// with the first and third exchanged (BGRA, the order Qt's ARGB32 keeps in
// memory), and an id from the process-wide counter. Any thread.
struct UiImage {
  QImage image;
  std::uint64_t id = 0;
};
UiImage to_ui_image(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba);

// The next display-image id (fetch-and-add on one process-wide counter).
std::uint64_t next_ui_image_id();

}  // namespace marvokel::exporting
