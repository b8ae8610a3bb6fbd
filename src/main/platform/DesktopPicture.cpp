#include "platform/DesktopPicture.h"

#include <xcb/composite.h>
#include <xcb/shape.h>

#include <algorithm>
#include <array>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/CompositingManager.h"
#include "platform/PixelFormat.h"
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

// The fill last read, and the compositing manager that showed it. The fill is
// the manager's own and holds while it runs, but windows may come to cover
// every place it shows (a recording's full-screen overlays), and reading
// through them gives their tint.
struct RememberedFill {
  std::mutex mutex;
  xcb_window_t manager = XCB_WINDOW_NONE;
  std::array<std::uint8_t, 4> colour{};
};

RememberedFill& rememberedFill() {
  static RememberedFill remembered;
  return remembered;
}

// The colour compositing manager `manager` shows where no window covers the
// root, read at such a place; when windows cover the whole screen, the one
// last read for it, else nothing.
std::optional<std::array<std::uint8_t, 4>> compositorRootFill(XConnection& x, xcb_window_t manager) {
  RememberedFill& remembered = rememberedFill();
  const auto lastRead = [&]() -> std::optional<std::array<std::uint8_t, 4>> {
    std::lock_guard lock(remembered.mutex);
    if (remembered.manager != manager) return std::nullopt;
    return remembered.colour;
  };
  xcb_connection_t* c = x.raw();
  const Rect screen{0, 0, x.screen()->width_in_pixels, x.screen()->height_in_pixels};
  XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, x.root()), nullptr));
  if (!tree) return lastRead();
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  const int count = xcb_query_tree_children_length(tree.get());
  std::vector<std::pair<xcb_get_window_attributes_cookie_t, xcb_get_geometry_cookie_t>> cookies;
  for (int i = 0; i < count; ++i) {
    cookies.emplace_back(xcb_get_window_attributes(c, children[i]), xcb_get_geometry(c, children[i]));
  }
  std::vector<Rect> covered;
  for (const auto& [attrsCookie, geometryCookie] : cookies) {
    XcbReply<xcb_get_window_attributes_reply_t> attrs(xcb_get_window_attributes_reply(c, attrsCookie, nullptr));
    XcbReply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, geometryCookie, nullptr));
    if (!attrs || !g || attrs->map_state != XCB_MAP_STATE_VIEWABLE || attrs->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT) {
      continue;
    }
    covered.push_back({g->x, g->y, g->width + 2 * g->border_width, g->height + 2 * g->border_width});
  }
  // Bare root, if any shows, touches a corner of the screen or of a window.
  std::vector<std::pair<int, int>> candidates{
      {0, 0}, {screen.width - 1, 0}, {0, screen.height - 1}, {screen.width - 1, screen.height - 1}};
  for (const Rect& r : covered) {
    for (const int px : {r.x - 1, r.right()}) {
      for (const int py : {r.y - 1, r.bottom()}) candidates.emplace_back(px, py);
    }
  }
  for (const auto& [px, py] : candidates) {
    const Rect point{px, py, 1, 1};
    if (intersect(point, screen).empty()) continue;
    if (std::ranges::any_of(covered, [&](const Rect& r) { return !intersect(point, r).empty(); })) continue;
    RgbaImage pixel(1, 1);
    if (!paintDrawable(c, x.root(), px, py, 1, 1, imageFormatFor(x.screen()->root_depth, nullptr), pixel, 0, 0,
                       Paint::replace)) {
      return lastRead();
    }
    const std::array<std::uint8_t, 4> colour{pixel.pixels[0], pixel.pixels[1], pixel.pixels[2], 255};
    std::lock_guard lock(remembered.mutex);
    remembered.manager = manager;
    remembered.colour = colour;
    return colour;
  }
  return lastRead();
}

std::optional<RgbaImage> rootBackgroundOnRoot(XConnection& x, const Rect& area) {
  if (const xcb_window_t manager = compositorOwner(); manager != XCB_WINDOW_NONE) {
    if (auto picture = rootPixmapPicture(area)) return picture;
    const auto fill = compositorRootFill(x, manager);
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

std::optional<RgbaImage> rootBackgroundPicture(const Rect& area) {
  XConnection* x = XConnection::shared();
  if (x == nullptr || area.empty()) return std::nullopt;
  const Rect onRoot = intersect(area, {0, 0, x->screen()->width_in_pixels, x->screen()->height_in_pixels});
  if (onRoot == area) return rootBackgroundOnRoot(*x, area);
  if (onRoot.empty()) return std::nullopt;
  auto part = rootBackgroundOnRoot(*x, onRoot);
  if (!part) return std::nullopt;
  RgbaImage image(area.width, area.height);
  for (std::size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 255;
  for (int y = 0; y < onRoot.height; ++y) {
    std::copy_n(part->pixel(0, y), onRoot.width * 4, image.pixel(onRoot.x - area.x, onRoot.y - area.y + y));
  }
  return image;
}

std::optional<RgbaImage> desktopPicture(const Rect& area) {
  XConnection* x = XConnection::shared();
  if (x == nullptr || area.empty()) return std::nullopt;
  if (auto picture = rootPixmapPicture(area)) return picture;
  return desktopWindowPicture(*x, area);
}

}  // namespace marvokel::platform
