// marvokel-test-windows: puts plain windows of another process on the test
// display, for tests that must not see their own process's windows.
//
//   marvokel-test-windows WxH+X+Y:TITLE:RRGGBB[:topstrut|:desktop|:override] ...
//
// With ":topstrut" the window is a dock that keeps its own height free along
// the top edge of the screen, across its own width (_NET_WM_STRUT_PARTIAL);
// with ":desktop" it is the desktop window (_NET_WM_WINDOW_TYPE_DESKTOP);
// with ":override" the window manager leaves it alone (override-redirect),
// like a popup, and it stays exactly where it is put.
// Each window shows a checkerboard of 8-pixel squares, RRGGBB and black,
// starting with RRGGBB at the client area's top-left corner; the server paints
// it, so no drawing code runs here. An empty TITLE leaves the window without
// a name. Prints "ready" and the window ids once every window is mapped, then
// reads commands from standard input until it ends: "colour N RRGGBB" gives
// the N-th window (from 0) that colour and answers "done" once the server has
// repainted it.
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Spec {
  int width, height, x, y;
  std::string title;
  std::uint32_t colour;
  bool topStrut;
  bool desktop;
  bool override;
};

bool parse(const char* arg, Spec& spec) {
  char title[256] = {0};
  unsigned colour = 0;
  int consumed = 0;
  if (std::sscanf(arg, "%dx%d+%d+%d:%n", &spec.width, &spec.height, &spec.x, &spec.y, &consumed) != 4) return false;
  std::string text(arg + consumed);
  const std::string dock = ":topstrut";
  spec.topStrut = text.size() > dock.size() && text.ends_with(dock);
  if (spec.topStrut) text.resize(text.size() - dock.size());
  const std::string desktop = ":desktop";
  spec.desktop = text.size() > desktop.size() && text.ends_with(desktop);
  if (spec.desktop) text.resize(text.size() - desktop.size());
  const std::string overrideFlag = ":override";
  spec.override = text.size() > overrideFlag.size() && text.ends_with(overrideFlag);
  if (spec.override) text.resize(text.size() - overrideFlag.size());
  const char* rest = text.c_str();
  const char* colon = std::strrchr(rest, ':');
  if (colon == nullptr || std::sscanf(colon + 1, "%x", &colour) != 1) return false;
  std::snprintf(title, sizeof title, "%.*s", static_cast<int>(colon - rest), rest);
  spec.title = title;
  spec.colour = colour;
  return true;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
  const xcb_atom_t a = r ? r->atom : 0;
  std::free(r);
  return a;
}

// The 16x16 tile of the checkerboard.
xcb_pixmap_t makeTile(xcb_connection_t* c, xcb_screen_t* screen, std::uint32_t colour) {
  const xcb_pixmap_t tile = xcb_generate_id(c);
  xcb_create_pixmap(c, screen->root_depth, tile, screen->root, 16, 16);
  const xcb_gcontext_t gc = xcb_generate_id(c);
  std::uint32_t black = 0;
  xcb_create_gc(c, gc, tile, XCB_GC_FOREGROUND, &black);
  xcb_rectangle_t all{0, 0, 16, 16};
  xcb_poly_fill_rectangle(c, tile, gc, 1, &all);
  xcb_change_gc(c, gc, XCB_GC_FOREGROUND, &colour);
  xcb_rectangle_t squares[2] = {{0, 0, 8, 8}, {8, 8, 8, 8}};
  xcb_poly_fill_rectangle(c, tile, gc, 2, squares);
  xcb_free_gc(c, gc);
  return tile;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<Spec> specs;
  for (int i = 1; i < argc; ++i) {
    Spec s{};
    if (!parse(argv[i], s)) {
      std::fprintf(stderr, "bad window spec: %s\n", argv[i]);
      return 2;
    }
    specs.push_back(s);
  }
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) return 3;
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_atom_t netName = atom(c, "_NET_WM_NAME"), utf8 = atom(c, "UTF8_STRING"), netPid = atom(c, "_NET_WM_PID");

  std::vector<xcb_window_t> windows;
  for (const Spec& s : specs) {
    const xcb_pixmap_t tile = makeTile(c, screen, s.colour);
    const xcb_window_t w = xcb_generate_id(c);
    const std::uint32_t values[] = {tile, s.override ? 1u : 0u, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(c, screen->root_depth, w, screen->root, s.x, s.y, s.width, s.height, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXMAP | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    xcb_free_pixmap(c, tile);
    const char wmClass[] = "marvokel-test-windows\0MarvokelTestWindows";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof wmClass, wmClass);
    if (!s.title.empty()) {
      xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, netName, utf8, 8, s.title.size(), s.title.data());
      xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, s.title.size(),
                          s.title.data());
    }
    const std::uint32_t pid = static_cast<std::uint32_t>(getpid());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, netPid, XCB_ATOM_CARDINAL, 32, 1, &pid);
    // WM_NORMAL_HINTS: user-given position and size, so the window manager keeps both.
    std::uint32_t hints[18] = {0};
    hints[0] = 1 | 2 | 16;  // USPosition, USSize, PMinSize
    hints[1] = s.x, hints[2] = s.y, hints[3] = s.width, hints[4] = s.height;
    hints[5] = s.width, hints[6] = s.height;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
    if (s.topStrut) {
      const xcb_atom_t type = atom(c, "_NET_WM_WINDOW_TYPE"), dockType = atom(c, "_NET_WM_WINDOW_TYPE_DOCK");
      xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, type, XCB_ATOM_ATOM, 32, 1, &dockType);
      std::uint32_t strut[12] = {0};
      strut[2] = static_cast<std::uint32_t>(s.y + s.height);
      strut[8] = static_cast<std::uint32_t>(s.x);
      strut[9] = static_cast<std::uint32_t>(s.x + s.width - 1);
      xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom(c, "_NET_WM_STRUT_PARTIAL"), XCB_ATOM_CARDINAL, 32, 12,
                          strut);
    }
    if (s.desktop) {
      const xcb_atom_t type = atom(c, "_NET_WM_WINDOW_TYPE"), desktopType = atom(c, "_NET_WM_WINDOW_TYPE_DESKTOP");
      xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, type, XCB_ATOM_ATOM, 32, 1, &desktopType);
    }
    xcb_map_window(c, w);
    windows.push_back(w);
  }
  xcb_flush(c);

  std::size_t mapped = 0;
  while (mapped < windows.size()) {
    xcb_generic_event_t* e = xcb_wait_for_event(c);
    if (e == nullptr) return 4;
    if ((e->response_type & 0x7F) == XCB_MAP_NOTIFY) ++mapped;
    std::free(e);
  }
  std::printf("ready");
  for (xcb_window_t w : windows) std::printf(" %u", w);
  std::printf("\n");
  std::fflush(stdout);

  char line[128];
  while (std::fgets(line, sizeof line, stdin) != nullptr) {
    unsigned index = 0, colour = 0;
    if (std::sscanf(line, "colour %u %x", &index, &colour) != 2 || index >= windows.size()) {
      std::printf("bad command\n");
      std::fflush(stdout);
      continue;
    }
    const xcb_pixmap_t tile = makeTile(c, screen, colour);
    xcb_change_window_attributes(c, windows[index], XCB_CW_BACK_PIXMAP, &tile);
    xcb_free_pixmap(c, tile);
    xcb_clear_area(c, 0, windows[index], 0, 0, 0, 0);
    // A round trip: the server has repainted before the answer.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    std::printf("done\n");
    std::fflush(stdout);
  }
  xcb_disconnect(c);
  return 0;
}
