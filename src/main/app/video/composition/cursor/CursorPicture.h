#pragma once

#include <QImage>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// The pictures the cursor layer draws: built-in vector cursors rendered from
// SVG templates at the pixel size needed, or the user's custom picture. Both
// are cached process-wide (each behind its own lock) and shared by every
// compositor, export and preview alike.
namespace marvokel::composition {

using CursorPicture = std::shared_ptr<const QImage>;

struct CursorTemplate {
  std::string_view view_box;
  std::string_view body;  // SVG markup with "{fill}" and "{stroke}"
  double hotspot_x = 0;   // fractions of the drawn size
  double hotspot_y = 0;
};

// The template of a cursor kind; unknown kinds (and none) use "arrow".
const CursorTemplate& cursor_svg_template(std::string_view kind);

// Every occurrence of `from` replaced by `to`.
std::string replace_char(std::string_view text, char from, std::string_view to);
// &, <, > and the double quote as entities, in that order.
std::string escape_xml(std::string_view text);

// The SVG document of a kind in the given colours (XML-escaped into the body).
std::string cursor_svg_document(std::string_view kind, std::string_view fill, std::string_view stroke);

inline constexpr std::uint32_t kMaxCursorRaster = 1024;

// The built-in cursor rendered n × n (n clamped to 1..1024), from the raster
// cache keyed by kind, colours and n; none when the document does not render.
CursorPicture builtin_cursor_picture(std::string_view kind, std::string_view fill, std::string_view stroke,
                                     std::uint32_t n);

// The custom cursor picture of an image source (data URL or path), kept in a
// one-entry cache by source text; none when it cannot be loaded.
CursorPicture custom_cursor_picture(std::string_view source);

}  // namespace marvokel::composition
