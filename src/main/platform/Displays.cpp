#include "platform/Displays.h"

#include <xcb/randr.h>

#include <algorithm>

#include "platform/XConnection.h"

namespace marvokel::platform {

namespace {

std::vector<Strut> readStruts(XConnection& x) {
  std::vector<Strut> struts;
  auto clients = x.property(x.root(), x.atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
  if (!clients) return struts;
  const xcb_atom_t partialAtom = x.atom("_NET_WM_STRUT_PARTIAL");
  const xcb_atom_t plainAtom = x.atom("_NET_WM_STRUT");
  const auto windows = clients->cardinals();
  std::vector<std::pair<xcb_get_property_cookie_t, xcb_get_property_cookie_t>> cookies;
  for (std::uint32_t w : windows) {
    cookies.emplace_back(requestProperty(x.raw(), w, partialAtom, XCB_ATOM_CARDINAL),
                         requestProperty(x.raw(), w, plainAtom, XCB_ATOM_CARDINAL));
  }
  const int w = x.screen()->width_in_pixels;
  const int h = x.screen()->height_in_pixels;
  for (auto& [partialCookie, plainCookie] : cookies) {
    auto partial = takeProperty(x.raw(), partialCookie, XCB_ATOM_CARDINAL);
    auto plain = takeProperty(x.raw(), plainCookie, XCB_ATOM_CARDINAL);
    std::vector<std::uint32_t> v;
    if (partial) v = partial->cardinals();
    if (v.size() < 12 && plain) {
      // The old four-value form reserves each edge along its whole length.
      const auto p = plain->cardinals();
      if (p.size() >= 4) v = {p[0], p[1], p[2], p[3], 0, std::uint32_t(h - 1), 0, std::uint32_t(h - 1),
                              0, std::uint32_t(w - 1), 0, std::uint32_t(w - 1)};
    }
    if (v.size() < 12) continue;
    auto i = [&](int k) { return static_cast<int>(v[k]); };
    struts.push_back({i(0), i(1), i(2), i(3), i(4), i(5), i(6), i(7), i(8), i(9), i(10), i(11)});
  }
  return struts;
}

}  // namespace

Rect workAreaOf(const Rect& monitor, int rootWidth, int rootHeight, std::span<const Strut> struts) {
  int left = monitor.x, top = monitor.y, right = monitor.right(), bottom = monitor.bottom();
  for (const Strut& s : struts) {
    if (s.left > 0 && !intersect(monitor, {0, s.leftStartY, s.left, s.leftEndY - s.leftStartY + 1}).empty())
      left = std::max(left, s.left);
    if (s.right > 0 &&
        !intersect(monitor, {rootWidth - s.right, s.rightStartY, s.right, s.rightEndY - s.rightStartY + 1}).empty())
      right = std::min(right, rootWidth - s.right);
    if (s.top > 0 && !intersect(monitor, {s.topStartX, 0, s.topEndX - s.topStartX + 1, s.top}).empty())
      top = std::max(top, s.top);
    if (s.bottom > 0 &&
        !intersect(monitor, {s.bottomStartX, rootHeight - s.bottom, s.bottomEndX - s.bottomStartX + 1, s.bottom})
             .empty())
      bottom = std::min(bottom, rootHeight - s.bottom);
  }
  if (right <= left || bottom <= top) return monitor;  // a strut that eats the monitor is not believed
  return {left, top, right - left, bottom - top};
}

std::vector<Display> listDisplays() {
  XConnection* x = XConnection::shared();
  if (x == nullptr) return {};
  std::vector<Display> displays;
  if (x->hasRandr()) {
    XcbReply<xcb_randr_get_monitors_reply_t> reply(
        xcb_randr_get_monitors_reply(x->raw(), xcb_randr_get_monitors(x->raw(), x->root(), 1), nullptr));
    if (reply) {
      std::vector<std::pair<xcb_atom_t, xcb_get_atom_name_cookie_t>> names;
      for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem > 0;
           xcb_randr_monitor_info_next(&it)) {
        const xcb_randr_monitor_info_t* m = it.data;
        Display d;
        d.id = xcb_randr_monitor_info_outputs_length(m) > 0 ? xcb_randr_monitor_info_outputs(m)[0] : m->name;
        d.primary = m->primary != 0;
        d.frame = {m->x, m->y, m->width, m->height};
        displays.push_back(d);
        names.emplace_back(m->name, xcb_get_atom_name(x->raw(), m->name));
      }
      for (std::size_t i = 0; i < names.size(); ++i) {
        XcbReply<xcb_get_atom_name_reply_t> n(xcb_get_atom_name_reply(x->raw(), names[i].second, nullptr));
        if (n) displays[i].name.assign(xcb_get_atom_name_name(n.get()), xcb_get_atom_name_name_length(n.get()));
      }
    }
  }
  const int rootWidth = x->screen()->width_in_pixels;
  const int rootHeight = x->screen()->height_in_pixels;
  if (displays.empty()) {
    displays.push_back({x->root(), "screen", true, {0, 0, rootWidth, rootHeight}, {}});
  }
  std::stable_partition(displays.begin(), displays.end(), [](const Display& d) { return d.primary; });
  // Without a primary output the server flags none: the first monitor is the main one then.
  if (!displays.front().primary) displays.front().primary = true;
  const auto struts = readStruts(*x);
  for (Display& d : displays) d.workArea = workAreaOf(d.frame, rootWidth, rootHeight, struts);
  return displays;
}

}  // namespace marvokel::platform
