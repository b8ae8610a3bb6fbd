#pragma once

#include <QImage>
#include <cstdint>
#include <optional>
#include <span>

#include "app/video/decoder/DecodedFrame.h"

// Decoded BGRA frames into the raster library's RGBA pixmaps
// (QImage::Format_RGBA8888_Premultiplied; frames are opaque, so premultiplied
// and straight bytes are the same).
namespace marvokel::frame {

// Swaps the red and blue bytes of every 4-byte pixel from `source` into
// `destination` (same length; may be the same buffer).
void swap_red_blue(std::span<const std::uint8_t> source, std::span<std::uint8_t> destination);

// False when `destination` is not max(w,1) × max(h,1) or its byte length
// differs from the frame's.
bool bgra_to_rgba(const decoder::DecodedFrame& frame, QImage& destination);

// A new pixmap holding the frame; nothing when it cannot be allocated or the
// frame's bytes do not fit it.
std::optional<QImage> to_pixmap(const decoder::DecodedFrame& frame);

}  // namespace marvokel::frame
