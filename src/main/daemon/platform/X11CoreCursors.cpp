#include "daemon/platform/X11CoreCursors.h"

#include <X11/cursorfont.h>

#include <algorithm>
#include <array>
#include <functional>
#include <limits>
#include <optional>
#include <utility>

#include "daemon/platform/XcbHandles.h"

namespace marvokel::daemon {
namespace {

using native::Reply;

// The font cursors whose names the cursor kinds know; the mask of a glyph is
// the glyph after it.
constexpr std::array<std::pair<std::string_view, std::uint8_t>, 6> kFontCursors{{
    {"xterm", XC_xterm},
    {"hand1", XC_hand1},
    {"hand2", XC_hand2},
    {"crosshair", XC_crosshair},
    {"cross", XC_cross},
    {"sb_h_double_arrow", XC_sb_h_double_arrow},
}};

// The set pixels of a width x height picture, cut to their bounds; none when
// no pixel is set.
std::optional<X11CoreCursors::Shape> cutShape(int width, int height, int hotX, int hotY,
                                              const std::function<bool(int, int)>& set) {
  int left = std::numeric_limits<int>::max(), top = left, right = -1, bottom = -1;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (!set(x, y)) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return std::nullopt;
  X11CoreCursors::Shape shape{right - left + 1, bottom - top + 1, hotX - left, hotY - top, {}};
  shape.bits.reserve(static_cast<std::size_t>(shape.width) * static_cast<std::size_t>(shape.height));
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) shape.bits.push_back(set(x, y));
  return shape;
}

struct Glyph {
  int width = 0, height = 0, originX = 0, originY = 0;
};

std::optional<Glyph> glyphBox(const xcb_query_font_reply_t& font, std::uint8_t index) {
  if (font.min_byte1 != 0 || index < font.min_char_or_byte2 || index > font.max_char_or_byte2) return std::nullopt;
  const int count = xcb_query_font_char_infos_length(&font);
  const int at = index - font.min_char_or_byte2;
  if (at >= count) return std::nullopt;
  const xcb_charinfo_t& info = xcb_query_font_char_infos(&font)[at];
  const Glyph glyph{info.right_side_bearing - info.left_side_bearing, info.ascent + info.descent,
                    -info.left_side_bearing, info.ascent};
  if (glyph.width <= 0 || glyph.height <= 0) return std::nullopt;
  return glyph;
}

// Draws one glyph of `font` into a bitmap and reads it back.
std::optional<X11CoreCursors::Shape> drawGlyph(xcb_connection_t* c, xcb_window_t root, xcb_font_t font,
                                               std::uint8_t index, const Glyph& glyph) {
  const xcb_setup_t* setup = xcb_get_setup(c);
  const auto width = static_cast<std::uint16_t>(glyph.width), height = static_cast<std::uint16_t>(glyph.height);
  const xcb_pixmap_t pixmap = xcb_generate_id(c);
  xcb_create_pixmap(c, 1, pixmap, root, width, height);
  const xcb_gcontext_t gc = xcb_generate_id(c);
  const std::uint32_t values[] = {0, 0, font};
  xcb_create_gc(c, gc, pixmap, XCB_GC_FOREGROUND | XCB_GC_BACKGROUND | XCB_GC_FONT, values);
  const xcb_rectangle_t all{0, 0, width, height};
  xcb_poly_fill_rectangle(c, pixmap, gc, 1, &all);
  const std::uint32_t one = 1;
  xcb_change_gc(c, gc, XCB_GC_FOREGROUND, &one);
  const std::uint8_t item[] = {1, 0, index};  // one character, no shift
  xcb_poly_text_8(c, pixmap, gc, static_cast<std::int16_t>(glyph.originX), static_cast<std::int16_t>(glyph.originY),
                  sizeof item, item);
  Reply<xcb_get_image_reply_t> image(xcb_get_image_reply(
      c, xcb_get_image(c, XCB_IMAGE_FORMAT_XY_PIXMAP, pixmap, 0, 0, width, height, 1), nullptr));
  xcb_free_gc(c, gc);
  xcb_free_pixmap(c, pixmap);
  if (!image) return std::nullopt;
  const int pad = setup->bitmap_format_scanline_pad;
  if (pad <= 0 || pad % 8 != 0) return std::nullopt;
  const int stride = (glyph.width + pad - 1) / pad * (pad / 8);
  if (xcb_get_image_data_length(image.get()) < stride * glyph.height) return std::nullopt;
  const std::uint8_t* data = xcb_get_image_data(image.get());
  const bool lsbFirst = setup->bitmap_format_bit_order == XCB_IMAGE_ORDER_LSB_FIRST;
  return cutShape(glyph.width, glyph.height, glyph.originX, glyph.originY, [&](int x, int y) {
    const int bit = lsbFirst ? x % 8 : 7 - x % 8;
    return ((data[y * stride + x / 8] >> bit) & 1) != 0;
  });
}

}  // namespace

X11CoreCursors X11CoreCursors::learn(xcb_connection_t* c, xcb_window_t root) {
  X11CoreCursors cursors;
  constexpr std::string_view kFont = "cursor";
  const xcb_font_t font = xcb_generate_id(c);
  Reply<xcb_generic_error_t> error(
      xcb_request_check(c, xcb_open_font_checked(c, font, static_cast<std::uint16_t>(kFont.size()), kFont.data())));
  if (error) return cursors;
  Reply<xcb_query_font_reply_t> metrics(xcb_query_font_reply(c, xcb_query_font(c, font), nullptr));
  if (metrics) {
    for (const auto& [name, glyph] : kFontCursors) {
      const auto mask = static_cast<std::uint8_t>(glyph + 1);
      const auto box = glyphBox(*metrics, mask);
      if (!box) continue;
      if (auto shape = drawGlyph(c, root, font, mask, *box)) cursors.known_.push_back({name, std::move(*shape)});
    }
  }
  xcb_close_font(c, font);
  return cursors;
}

std::string_view X11CoreCursors::nameOf(const std::uint32_t* argb, int width, int height, int hotX, int hotY) const {
  if (known_.empty() || argb == nullptr) return {};
  // A font cursor's pixels are opaque where its mask is set, clear elsewhere.
  const auto shape = cutShape(width, height, hotX, hotY, [&](int x, int y) { return (argb[y * width + x] >> 24) != 0; });
  if (!shape) return {};
  for (const Known& known : known_)
    if (known.shape == *shape) return known.name;
  return {};
}

}  // namespace marvokel::daemon
