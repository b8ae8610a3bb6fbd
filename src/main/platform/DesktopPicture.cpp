#include "platform/DesktopPicture.h"

#include <xcb/composite.h>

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

std::optional<RgbaImage> desktopPicture(const Rect& area) {
  XConnection* x = XConnection::shared();
  if (x == nullptr || area.empty()) return std::nullopt;
  if (auto picture = rootPixmapPicture(area)) return picture;
  return desktopWindowPicture(*x, area);
}

}  // namespace marvokel::platform
