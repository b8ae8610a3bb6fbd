#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace marvokel::icon {

inline constexpr float kDefaultStrokeWidth = 2;

// One SVG document of an icon, built once per (path, stroke width) for the
// whole process.
struct IconDocument {
  std::string asset_id;
  std::string bytes;
};

// "marvokel-icon:" + SipHash-1-3 (keys 0) of the path bytes, 0xff and the
// width's float bits (little-endian) as 16 hex digits + ":" + the bits as 8.
std::string asset_id(std::string_view path, float stroke_width);

// The white stroked document of a path in a 24 x 24 box.
std::string document_text(std::string_view path, float stroke_width);

// The cached document; the reference stays valid for the life of the
// process. Any thread.
const IconDocument& icon_document(std::string_view path, float stroke_width);
std::size_t cached_document_count();

// The filled play triangle.
const IconDocument& play_glyph_document();

}  // namespace marvokel::icon
