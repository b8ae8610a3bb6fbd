#include "platform/DesktopPicture.h"

#include <xcb/composite.h>
#include <xcb/shape.h>

#include <algorithm>
#include <array>
#include <span>
#include <utility>
#include <vector>

#include "platform/CompositingManager.h"
#include "platform/PixelFormat.h"
#include "platform/TopLevels.h"
#include "platform/Windows.h"
#include "platform/XConnection.h"

namespace marvokel::platform {

std::optional<RgbaImage> rootPixmapPicture(const Rect& area) {
  XConnection* x = XConnection::shared();
  if (x == nullptr || area.empty()) return std::nullopt;
  for (const char* name : {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID"}) {
    auto prop = x->property(x->root(), x->atom(name), XCB_ATOM_PIXMAP);
    if (!prop) continue;
    const auto ids = prop->cardinals();
    if (ids.empty() || ids[0] == XCB_NONE) continue;
    // The id may outlive its pixmap when the setter died: the geometry request then fails.
    XcbReply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(x->raw(), xcb_get_geometry(x->raw(), ids[0]), nullptr));
    if (!g) continue;
    if (area.x < 0 || area.y < 0 || area.right() > g->width || area.bottom() > g->height) continue;
    RgbaImage image(area.width, area.height);
    if (paintDrawable(x->raw(), ids[0], area.x, area.y, area.width, area.height, imageFormatFor(g->depth, nullptr),
                      image, 0, 0, Paint::replace)) {
      return image;
    }
  }
  return std::nullopt;
}

namespace {

std::optional<RgbaImage> desktopWindowPicture(XConnection& x, const Rect& area) {
  for (const WindowInfo& w : listWindows()) {
    if (w.type != WindowType::desktop || !w.viewable) continue;
    const Rect part = intersect(w.bounds, area);
    if (part.empty()) continue;
    XcbReply<xcb_get_window_attributes_reply_t> attrs(
        xcb_get_window_attributes_reply(x.raw(), xcb_get_window_attributes(x.raw(), w.id), nullptr));
    XcbReply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(x.raw(), xcb_get_geometry(x.raw(), w.id), nullptr));
    if (!attrs || !g) continue;
    const ServerImageFormat format = imageFormatFor(g->depth, x.visual(attrs->visual));
    RgbaImage image(area.width, area.height);  // black where the desktop window does not reach
    for (std::size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 255;
    const int dx = part.x - area.x, dy = part.y - area.y;
    const int wx = part.x - w.bounds.x, wy = part.y - w.bounds.y;
    bool painted = false;
    if (x.hasComposite()) {
      // The window's own content, also where other windows cover it, when it is redirected.
      const xcb_pixmap_t pixmap = xcb_generate_id(x.raw());
      XcbError error(xcb_request_check(x.raw(), xcb_composite_name_window_pixmap_checked(x.raw(), w.id, pixmap)));
      if (!error) {
        painted = paintDrawable(x.raw(), pixmap, wx + g->border_width, wy + g->border_width, part.width, part.height,
                                format, image, dx, dy, Paint::replace);
        xcb_free_pixmap(x.raw(), pixmap);
      }
    }
    if (!painted) {
      painted = paintDrawable(x.raw(), w.id, wx, wy, part.width, part.height, format, image, dx, dy, Paint::replace);
    }
    if (painted) return image;
  }
  return std::nullopt;
}

}  // namespace

namespace {

// What the X server paints for the root inside `area` (on the root window):
// the background of a window whose background is its parent's, kept off the
// screen. A manually redirected window is drawn into its own pixmap only, so
// it never shows; a compositing manager holds that redirection itself, and
// the server then leaves the window unpainted, so nothing.
std::optional<RgbaImage> serverRootBackground(XConnection& x, const Rect& area) {
  if (!x.hasComposite()) return std::nullopt;
  xcb_connection_t* c = x.raw();
  const xcb_window_t window = xcb_generate_id(c);
  const std::uint32_t values[] = {XCB_BACK_PIXMAP_PARENT_RELATIVE, 1};
  XcbError created(xcb_request_check(
      c, xcb_create_window_checked(c, XCB_COPY_FROM_PARENT, window, x.root(), static_cast<std::int16_t>(area.x),
                                   static_cast<std::int16_t>(area.y), static_cast<std::uint16_t>(area.width),
                                   static_cast<std::uint16_t>(area.height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                                   XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXMAP | XCB_CW_OVERRIDE_REDIRECT, values)));
  if (created) return std::nullopt;
  struct Destroyed {
    xcb_connection_t* c;
    xcb_window_t window;
    ~Destroyed() {
      xcb_destroy_window(c, window);
      xcb_flush(c);
    }
  } destroyed{c, window};
  XcbError refused(
      xcb_request_check(c, xcb_composite_redirect_window_checked(c, window, XCB_COMPOSITE_REDIRECT_MANUAL)));
  if (refused) return std::nullopt;
  // No input region: mapped over the user's windows (a recording reads
  // beneath its controls every frame), it would take the pointer from them,
  // and with it their hover and any click that came meanwhile.
  XcbError unshaped(xcb_request_check(
      c, xcb_shape_rectangles_checked(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, window, 0,
                                      0, 0, nullptr)));
  if (unshaped) return std::nullopt;
  // Mapping paints the background into the window's pixmap before the
  // server takes the next request.
  xcb_map_window(c, window);
  RgbaImage image(area.width, area.height);
  if (!paintDrawable(c, window, 0, 0, area.width, area.height, imageFormatFor(x.screen()->root_depth, nullptr), image,
                     0, 0, Paint::replace)) {
    return std::nullopt;
  }
  return image;
}

// A window's pixel as the compositing manager blends it over what lies
// beneath: its premultiplied colour and its alpha, both scaled by the
// window's opacity (_NET_WM_WINDOW_OPACITY). Nothing when it cannot be read.
struct Layer {
  std::array<int, 3> colour{};
  int alpha = 255;
};

std::optional<Layer> layerAt(XConnection& x, const TopLevel& t, int px, int py) {
  const Rect point{px, py, 1, 1};
  RgbaImage alone(1, 1);
  RgbaImage overBlack(1, 1);
  overBlack.pixels[3] = 255;
  if (!paintTopLevel(x, t, point, alone, 0, 0, Paint::replace) ||
      !paintTopLevel(x, t, point, overBlack, 0, 0, Paint::over)) {
    return std::nullopt;
  }
  double opacity = 1.0;
  if (auto prop = x.property(t.window, x.atom("_NET_WM_WINDOW_OPACITY"), XCB_ATOM_CARDINAL)) {
    if (const auto values = prop->cardinals(); !values.empty()) opacity = values[0] / double(0xFFFFFFFFu);
  }
  Layer layer;
  const int alpha = t.depth == 32 ? alone.pixels[3] : 255;
  layer.alpha = static_cast<int>(alpha * opacity + 0.5);
  for (int c = 0; c < 3; ++c) layer.colour[c] = static_cast<int>(overBlack.pixels[c] * opacity + 0.5);
  return layer;
}

// Where windows of `stack` show on the screen, inside their shapes, bottom
// to top; and the places next to them where bare root, if any shows,
// would show: a corner of the screen or of a window's shape.
struct ScreenCover {
  std::vector<std::pair<const TopLevel*, std::vector<Rect>>> shown;
  std::vector<std::pair<int, int>> candidates;

  ScreenCover(std::span<const TopLevel> stack, const Rect& screen) {
    for (const TopLevel& t : stack) {
      if (!t.drawn) continue;
      std::vector<Rect> parts = shownIn(t, screen);
      constexpr std::size_t kMostParts = 16;  // rounded corners: their box is near enough
      if (parts.size() > kMostParts) parts = {boundingBox(parts)};
      if (!parts.empty()) shown.emplace_back(&t, std::move(parts));
    }
    candidates = {{0, 0}, {screen.width - 1, 0}, {0, screen.height - 1}, {screen.width - 1, screen.height - 1}};
    for (const auto& [t, parts] : shown) {
      for (const Rect& r : parts) {
        for (const int px : {r.x - 1, r.right()}) {
          for (const int py : {r.y - 1, r.bottom()}) {
            if (!intersect(Rect{px, py, 1, 1}, screen).empty()) candidates.emplace_back(px, py);
          }
        }
      }
    }
  }

  // The windows over a pixel, top first.
  std::vector<const TopLevel*> over(int px, int py) const {
    std::vector<const TopLevel*> covering;
    const Rect point{px, py, 1, 1};
    for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
      if (std::ranges::any_of(it->second, [&](const Rect& r) { return !intersect(point, r).empty(); })) {
        covering.push_back(it->first);
      }
    }
    return covering;
  }
};

std::optional<std::array<std::uint8_t, 4>> screenPixel(XConnection& x, int px, int py) {
  RgbaImage pixel(1, 1);
  if (!paintDrawable(x.raw(), x.root(), px, py, 1, 1, imageFormatFor(x.screen()->root_depth, nullptr), pixel, 0, 0,
                     Paint::replace)) {
    return std::nullopt;
  }
  return std::array<std::uint8_t, 4>{pixel.pixels[0], pixel.pixels[1], pixel.pixels[2], 255};
}

// The colour a compositing manager shows where no window covers the root
// (its own fill, when no root pixmap is published), read at a screen pixel
// that no window covers inside its shape (a recording's overlay shows
// nothing where it records). Nothing when no such pixel shows.
std::optional<std::array<std::uint8_t, 4>> bareRootFill(XConnection& x, const ScreenCover& cover) {
  for (const auto& [px, py] : cover.candidates) {
    if (cover.over(px, py).empty()) return screenPixel(x, px, py);
  }
  return std::nullopt;
}

// The same fill, near enough, where only windows the grab leaves out cover
// it (ours: full-screen overlays that dim, the recording's controls): what
// the screen shows there with their blend taken away again. Windows that
// are not left out are no guide, and one drawn opaque there hides it.
std::optional<std::array<std::uint8_t, 4>> unblendedRootFill(XConnection& x, const ScreenCover& cover) {
  std::vector<std::pair<std::pair<int, int>, std::vector<const TopLevel*>>> beneathLeftOut;
  for (const auto& [px, py] : cover.candidates) {
    std::vector<const TopLevel*> covering = cover.over(px, py);
    if (std::ranges::all_of(covering, [](const TopLevel* t) { return t->excluded; })) {
      beneathLeftOut.push_back({{px, py}, std::move(covering)});
    }
  }
  // Each left-out window blended its colour over what was beneath it, keeping
  // (255 - alpha) / 255 of that: undone top first. Of a few places, the one
  // that lets the most through is the least spoilt by rounding.
  constexpr std::size_t kMostTries = 4;
  constexpr int kLeastThrough = 8;  // out of 255; below it the rounding is all that is left
  std::optional<std::array<std::uint8_t, 4>> best;
  int bestThrough = 0;
  for (std::size_t i = 0; i < beneathLeftOut.size() && i < kMostTries; ++i) {
    const auto& [point, covering] = beneathLeftOut[i];
    const auto shownThere = screenPixel(x, point.first, point.second);
    if (!shownThere) continue;
    std::array<double, 3> value{double((*shownThere)[0]), double((*shownThere)[1]), double((*shownThere)[2])};
    double through = 1.0;
    bool readable = true;
    for (const TopLevel* t : covering) {
      const auto layer = layerAt(x, *t, point.first, point.second);
      if (!layer || 255 - layer->alpha < kLeastThrough) {
        readable = false;
        break;
      }
      for (int ch = 0; ch < 3; ++ch) value[ch] = (value[ch] - layer->colour[ch]) * 255.0 / (255 - layer->alpha);
      through *= (255 - layer->alpha) / 255.0;
    }
    const int passed = static_cast<int>(through * 255 + 0.5);
    if (!readable || passed < kLeastThrough || passed <= bestThrough) continue;
    std::array<std::uint8_t, 4> fill{0, 0, 0, 255};
    for (int ch = 0; ch < 3; ++ch) fill[ch] = static_cast<std::uint8_t>(std::clamp(value[ch] + 0.5, 0.0, 255.0));
    best = fill;
    bestThrough = passed;
    if (passed == 255) break;
  }
  return best;
}

// The fill compositing manager `manager` shows: read where it shows bare;
// else the one the connection last had for it; else had from beneath the
// windows left out, kept too (a recording asks for every frame) until it
// shows bare again.
std::optional<std::array<std::uint8_t, 4>> compositorRootFill(XConnection& x, xcb_window_t manager,
                                                              std::span<const TopLevel> stack) {
  const Rect screen{0, 0, x.screen()->width_in_pixels, x.screen()->height_in_pixels};
  const ScreenCover cover(stack, screen);
  if (const auto fill = bareRootFill(x, cover)) {
    x.rememberRootFill(manager, *fill);
    return fill;
  }
  if (const auto remembered = x.rootFillOf(manager)) return remembered;
  const auto fill = unblendedRootFill(x, cover);
  if (fill) x.rememberRootFill(manager, *fill);
  return fill;
}

std::optional<RgbaImage> rootBackgroundOnRoot(XConnection& x, const Rect& area, std::span<const TopLevel> stack) {
  if (const xcb_window_t manager = compositorOwner(); manager != XCB_WINDOW_NONE) {
    if (auto picture = rootPixmapPicture(area)) return picture;
    const auto fill = compositorRootFill(x, manager, stack);
    if (!fill) return std::nullopt;
    RgbaImage image(area.width, area.height);
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) std::copy(fill->begin(), fill->end(), &image.pixels[i]);
    return image;
  }
  if (auto picture = serverRootBackground(x, area)) return picture;
  // Without Composite the server's own picture cannot be had: the published one is the best guess.
  return rootPixmapPicture(area);
}

}  // namespace

std::optional<RgbaImage> rootBackgroundPicture(const Rect& area, std::span<const TopLevel> stack) {
  XConnection* x = XConnection::shared();
  if (x == nullptr || area.empty()) return std::nullopt;
  const Rect onRoot = intersect(area, {0, 0, x->screen()->width_in_pixels, x->screen()->height_in_pixels});
  if (onRoot == area) return rootBackgroundOnRoot(*x, area, stack);
  if (onRoot.empty()) return std::nullopt;
  auto part = rootBackgroundOnRoot(*x, onRoot, stack);
  if (!part) return std::nullopt;
  RgbaImage image(area.width, area.height);
  for (std::size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 255;
  for (int y = 0; y < onRoot.height; ++y) {
    std::copy_n(part->pixel(0, y), onRoot.width * 4, image.pixel(onRoot.x - area.x, onRoot.y - area.y + y));
  }
  return image;
}

std::optional<RgbaImage> rootBackgroundPicture(const Rect& area) {
  XConnection* x = XConnection::shared();
  if (x == nullptr || area.empty()) return std::nullopt;
  const auto stack = topLevels(*x);
  if (!stack) return std::nullopt;
  return rootBackgroundPicture(area, *stack);
}

std::optional<RgbaImage> desktopPicture(const Rect& area) {
  XConnection* x = XConnection::shared();
  if (x == nullptr || area.empty()) return std::nullopt;
  if (auto picture = rootPixmapPicture(area)) return picture;
  return desktopWindowPicture(*x, area);
}

}  // namespace marvokel::platform
