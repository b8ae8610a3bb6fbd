#include "platform/CaptureExclusion.h"

#include <xcb/composite.h>

#include <algorithm>
#include <mutex>
#include <utility>

#include "platform/XConnection.h"

namespace marvokel::platform {

namespace {

// The process's capture-window registry.
struct Registry {
  std::mutex mutex;  // guards the fields below
  std::vector<std::uint32_t> windows;
  bool redirected = false;
};

Registry& registry() {
  static Registry instance;
  return instance;
}

}  // namespace

std::uint32_t captureExclusionAtom(XConnection& x) { return x.atom("_MARVOKEL_CAPTURE_EXCLUDED"); }

void excludeFromCapture(std::uint32_t window) {
  XConnection* x = XConnection::shared();
  if (x == nullptr) return;
  const std::uint32_t one = 1;
  // Checked and discarded: a window that is already gone leaves no error behind on the shared connection.
  xcb_discard_reply(x->raw(), xcb_change_property_checked(x->raw(), XCB_PROP_MODE_REPLACE, window,
                                                          captureExclusionAtom(*x), XCB_ATOM_CARDINAL, 32, 1, &one)
                                  .sequence);
  {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    if (std::find(r.windows.begin(), r.windows.end(), window) == r.windows.end()) r.windows.push_back(window);
  }
  keepWindowContents();
  xcb_flush(x->raw());
}

bool keepWindowContents() {
  XConnection* x = XConnection::shared();
  if (x == nullptr || !x->hasComposite()) return false;
  bool redirect = false;
  {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    redirect = !std::exchange(r.redirected, true);
  }
  if (redirect) {
    // Automatic redirection: the server still draws the screen itself, but
    // keeps each window's whole content, also where others cover it. It
    // coexists with a compositing manager's manual redirection.
    xcb_composite_redirect_subwindows(x->raw(), x->root(), XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    xcb_flush(x->raw());
  }
  return true;
}

void includeInCapture(std::uint32_t window) {
  XConnection* x = XConnection::shared();
  if (x == nullptr) return;
  {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    std::erase(r.windows, window);
  }
  xcb_discard_reply(x->raw(), xcb_delete_property_checked(x->raw(), window, captureExclusionAtom(*x)).sequence);
  xcb_flush(x->raw());
}

std::vector<std::uint32_t> captureExcludedWindows() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  return r.windows;
}

}  // namespace marvokel::platform
