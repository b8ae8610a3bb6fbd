#include "app/video/composition/cursor/CursorPicture.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <mutex>
#include <unordered_map>

#include "app/editor/export/ImageSources.h"
#include "app/editor/wallpaper_svg/WallpaperRaster.h"

namespace marvokel::composition {

namespace {

constexpr std::string_view kArrowBody =
    R"svg(<g stroke-linejoin="round" stroke-linecap="round">)svg"
    R"svg(<polygon points="8.2,20.9 8.2,4.9 19.8,16.5 13,16.5 12.6,16.6" fill="{stroke}" stroke="{stroke}" stroke-width="1.1"/>)svg"
    R"svg(<polygon points="17.3,21.6 13.7,23.1 9,12 12.7,10.5" fill="{stroke}" stroke="{stroke}" stroke-width="1.1"/>)svg"
    R"svg(<rect x="12.5" y="13.6" width="2" height="8" transform="matrix(0.9221 -0.3871 0.3871 0.9221 -5.7605 6.5909)" fill="{fill}"/>)svg"
    R"svg(<polygon points="9.2,7.3 9.2,18.5 12.2,15.6 12.6,15.5 17.4,15.5" fill="{fill}"/>)svg"
    R"svg(</g>)svg";

constexpr std::string_view kResizeUpDownBody =
    R"svg(<g transform="translate(8 7)" stroke-linejoin="round" stroke-linecap="round">)svg"
    R"svg(<path d="m7.988 0-5.461 5.962h3.478v1.038h-6.005v.019 3.942.02h6.005v1.058h-3.466l5.472 5.961 5.462-5.961h-3.478v-1.058h6.005v-3.981h-6.006v-1.038h3.467z" fill="{stroke}" stroke="{stroke}" stroke-width="1.1"/>)svg"
    R"svg(<path d="m14.961 8.02h-5.981v-3.039h2.26l-3.251-3.32-3.223 3.32h2.254v3.039h-5.98-.02v1.96h.02 6v3.04h-2.28l3.251 3.32 3.223-3.32h-2.253v-3.04h5.98.02v-1.96z" fill="{fill}"/>)svg"
    R"svg(</g>)svg";

constexpr std::string_view kCrosshairBody =
    R"svg(<path d="M5 16h22M16 5v22" fill="none" stroke="{stroke}" stroke-width="3" stroke-linecap="round"/>)svg"
    R"svg(<path d="M5 16h22M16 5v22" fill="none" stroke="{fill}" stroke-width="1" stroke-linecap="round"/>)svg";

constexpr std::string_view kIBeamBody =
    R"svg(<g transform="translate(13 8)" stroke-linejoin="round">)svg"
    R"svg(<path d="M0 0h6v2h-2v12h2v2h-6v-2h2v-12h-2z" fill="{fill}" stroke="{stroke}" stroke-width="1"/>)svg"
    R"svg(</g>)svg";

constexpr std::string_view kPointingHandBody =
    R"svg(<path d="M10 6a1.5 1.5 0 0 1 3 0v7.5a1.5 1.5 0 0 1 3 0v.5a1.5 1.5 0 0 1 3 0v.5a1.5 1.5 0 0 1 3 0v6.5c0 3.5-2.5 6-5.5 6h-2.5c-2 0-3.2-.9-4.2-2.4l-3.6-5.4a1.5 1.5 0 0 1 2.4-1.8l1.4 1.6z" )svg"
    R"svg(fill="{fill}" stroke="{stroke}" stroke-width="0.5" stroke-linecap="round" stroke-linejoin="round"/>)svg";

constexpr std::string_view kOpenHandBody =
    R"svg(<path d="M9 9.5a1.5 1.5 0 0 1 3 0v3.5v-6.5a1.5 1.5 0 0 1 3 0v6v-7a1.5 1.5 0 0 1 3 0v7v-5.5a1.5 1.5 0 0 1 3 0v10c0 4-2.5 6.5-6 6.5h-1.5c-2.2 0-3.4-.8-4.5-2.3l-3.8-5.5a1.5 1.5 0 0 1 2.4-1.8l1.4 1.7z" )svg"
    R"svg(fill="{fill}" stroke="{stroke}" stroke-width="0.5" stroke-linecap="round" stroke-linejoin="round"/>)svg";

constexpr std::string_view kClosedHandBody =
    R"svg(<path d="M9.5 13.5a1.5 1.5 0 0 1 3-.5a1.5 1.5 0 0 1 3-.5a1.5 1.5 0 0 1 3 0a1.5 1.5 0 0 1 3 .5v6.5c0 3.5-2.5 5.5-5.5 5.5h-1.5c-2.5 0-4.5-1.5-5.2-4l-.8-3a1.5 1.5 0 0 1 1.5-1.8h.5z" )svg"
    R"svg(fill="{fill}" stroke="{stroke}" stroke-width="0.5" stroke-linejoin="round"/>)svg";

struct NamedTemplate {
  std::string_view kind;
  CursorTemplate tmpl;
};

constexpr std::array kTemplates{
    NamedTemplate{"arrow", {"0 0 28 28", kArrowBody, 0.29, 0.18}},
    NamedTemplate{"resizeLeftRight", {"0 0 32 32", kArrowBody, 0.5, 0.5}},
    NamedTemplate{"resizeUpDown", {"0 0 32 32", kResizeUpDownBody, 0.5, 0.5}},
    NamedTemplate{"crosshair", {"0 0 32 32", kCrosshairBody, 0.5, 0.5}},
    NamedTemplate{"iBeam", {"0 0 32 32", kIBeamBody, 0.5, 0.5}},
    NamedTemplate{"pointingHand", {"0 0 32 32", kPointingHandBody, 0.35, 0.15}},
    NamedTemplate{"openHand", {"0 0 32 32", kOpenHandBody, 0.5, 0.4}},
    NamedTemplate{"closedHand", {"0 0 32 32", kClosedHandBody, 0.5, 0.45}},
};

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (true) {
    const auto hit = text.find(from, pos);
    if (hit == std::string_view::npos) break;
    out.append(text.substr(pos, hit - pos));
    out.append(to);
    pos = hit + from.size();
  }
  out.append(text.substr(pos));
  return out;
}

struct RasterCache {
  std::mutex lock;
  std::unordered_map<std::string, CursorPicture> entries;
};
RasterCache& raster_cache() {
  static RasterCache cache;
  return cache;
}

struct CustomCache {
  std::mutex lock;
  std::optional<std::string> source;
  CursorPicture picture;
};
CustomCache& custom_cache() {
  static CustomCache cache;
  return cache;
}

}  // namespace

const CursorTemplate& cursor_svg_template(std::string_view kind) {
  for (const auto& entry : kTemplates) {
    if (entry.kind == kind) return entry.tmpl;
  }
  return kTemplates.front().tmpl;
}

std::string replace_char(std::string_view text, char from, std::string_view to) {
  return replace_all(text, std::string_view(&from, 1), to);
}

std::string escape_xml(std::string_view text) {
  std::string out = replace_char(text, '&', "&amp;");
  out = replace_char(out, '<', "&lt;");
  out = replace_char(out, '>', "&gt;");
  return replace_char(out, '"', "&quot;");
}

std::string cursor_svg_document(std::string_view kind, std::string_view fill, std::string_view stroke) {
  const auto& tmpl = cursor_svg_template(kind);
  std::string body = replace_all(tmpl.body, "{fill}", escape_xml(fill));
  body = replace_all(body, "{stroke}", escape_xml(stroke));
  return fmt::format(R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="{}">{}</svg>)svg", tmpl.view_box, body);
}

CursorPicture builtin_cursor_picture(std::string_view kind, std::string_view fill, std::string_view stroke,
                                     std::uint32_t n) {
  n = std::clamp<std::uint32_t>(n, 1, kMaxCursorRaster);
  const std::string key = fmt::format("{}:{}:{}:{}", kind, fill, stroke, n);
  auto& cache = raster_cache();
  std::lock_guard guard(cache.lock);
  if (const auto it = cache.entries.find(key); it != cache.entries.end()) return it->second;
  CursorPicture picture;
  if (const auto tree = wallpaper_svg::parse_tree(cursor_svg_document(kind, fill, stroke))) {
    if (auto image = wallpaper_svg::render_tree(*tree, n, n)) picture = std::make_shared<const QImage>(std::move(*image));
  }
  cache.entries.emplace(key, picture);
  return picture;
}

CursorPicture custom_cursor_picture(std::string_view source) {
  auto& cache = custom_cache();
  std::lock_guard guard(cache.lock);
  if (cache.source && *cache.source == source && cache.picture) return cache.picture;
  CursorPicture picture = window::load_cached_pixmap(source);
  if (!picture || picture->isNull()) return nullptr;
  cache.source = std::string(source);
  cache.picture = picture;
  return picture;
}

}  // namespace marvokel::composition
