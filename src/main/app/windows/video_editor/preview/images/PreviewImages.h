#pragma once

#include <QImage>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

// Pictures the video editor shows: pixel buffers turned into drawable images
// and scaled-down thumbnails of image files.
namespace marvokel::preview {

// RGBA bytes of width x height pixels as a straight-alpha BGRA image
// (QImage::Format_ARGB32). Premultiplied input is un-premultiplied; straight
// input (a composed frame) gets alpha 255. Nothing when the byte count does
// not match.
std::optional<QImage> render_image_from_pixmap(std::span<const std::uint8_t> rgba, int width, int height,
                                               bool premultiplied);

// The image at `path` scaled so that its longer side is at most about
// 2 x `size` pixels (never enlarged), or nothing when it cannot be loaded.
std::optional<QImage> image_thumbnail(const std::filesystem::path& path, double size);

}  // namespace marvokel::preview
