#pragma once

#include <QByteArray>
#include <QImage>
#include <QSizeF>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

// Rendering SVG wallpapers at any pixel size, large renders split into row
// bands on scoped threads.
namespace marvokel::wallpaper_svg {

// A document that parsed, with its intrinsic size. The SVG renderer is not
// thread-safe, so each render (and each band of one) parses its own renderer
// from the checked text.
struct SvgTree {
  QByteArray document;
  QSizeF size;
};

// None when the text does not parse or has no positive size.
std::optional<SvgTree> parse_tree(std::string_view svg);

using TreeCache = std::unordered_map<std::string, SvgTree>;

// Every built-in wallpaper that parses, under its id.
TreeCache build_tree_cache();

// The design stretched to width × height (aspect ratio not kept) on a
// transparent premultiplied RGBA8 pixmap; none for empty sizes, an empty
// tree or a pixmap that cannot be made.
std::optional<QImage> render_tree(const SvgTree& tree, std::int64_t width, std::int64_t height);

// Built-in ids render from the process-wide cache (built once, on first use);
// any other id renders `svg` parsed now and not kept.
std::optional<QImage> render_cached(std::string_view id, std::string_view svg, std::int64_t width,
                                    std::int64_t height);

}  // namespace marvokel::wallpaper_svg
