#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <memory>
#include <thread>

#include <QCoreApplication>

#include "common/os/UniqueFd.h"
#include "common/thread/ThreadName.h"
#include "daemon/platform/XcbHandles.h"
#include "daemon/scroll/ScrollCaptureDesktop.h"

namespace marvokel::daemon {

namespace {

using native::Connection;
using native::keycodesFor;
using native::Reply;

// Lock and Num Lock must not stop the keys from working.
constexpr std::uint16_t kLockVariants[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

// The grabs of one registration: a connection of its own (closing it lets go
// of every grab) and a thread ("scroll-hot-keys") waiting for its presses.
class Grabs {
 public:
  static std::unique_ptr<Grabs> take(std::function<void(ScrollHotKeys::Key)> pressed) {
    auto grabs = std::unique_ptr<Grabs>(new Grabs);
    int screenNumber = 0;
    grabs->connection_.reset(xcb_connect(nullptr, &screenNumber));
    xcb_connection_t* c = grabs->connection_.get();
    if (xcb_connection_has_error(c) != 0) return nullptr;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
    if (screens.rem == 0) return nullptr;
    const xcb_window_t root = screens.data->root;

    const std::pair<xcb_keysym_t, ScrollHotKeys::Key> wanted[] = {{XK_Escape, ScrollHotKeys::Key::escape},
                                                                 {XK_Return, ScrollHotKeys::Key::enter}};
    for (const auto& [keysym, key] : wanted) {
      const auto codes = keycodesFor(c, keysym);
      if (codes.empty()) return nullptr;
      for (const xcb_keycode_t code : codes) {
        for (std::uint16_t modifiers : kLockVariants) {
          Reply<xcb_generic_error_t> error(xcb_request_check(
              c, xcb_grab_key_checked(c, 0, root, modifiers, code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)));
          // BadAccess: another client holds the key.
          if (error) return nullptr;
        }
        grabs->keys_[code] = key;
      }
    }
    grabs->stop_ = os::UniqueFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!grabs->stop_) return nullptr;
    grabs->pressed_ = std::move(pressed);
    Grabs* raw = grabs.get();
    grabs->thread_ = std::jthread([raw] { raw->run(); });
    return grabs;
  }

  ~Grabs() {
    if (thread_.joinable()) {
      const std::uint64_t one = 1;
      [[maybe_unused]] const auto written = ::write(stop_.get(), &one, sizeof one);
      thread_.join();
    }
  }

 private:
  Grabs() = default;

  void run() {
    thread::set_current_name("scroll-hot-keys");
    xcb_connection_t* c = connection_.get();
    pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {stop_.get(), POLLIN, 0}};
    for (;;) {
      while (Reply<xcb_generic_event_t> event{xcb_poll_for_event(c)}) {
        if ((event->response_type & 0x7f) != XCB_KEY_PRESS) continue;
        const auto& press = reinterpret_cast<const xcb_key_press_event_t&>(*event);
        const auto found = keys_.find(press.detail);
        if (found == keys_.end()) continue;
        // Only the key travels to the main thread; the owner checks there that it still listens.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [pressed = pressed_, key = found->second] { pressed(key); },
            Qt::QueuedConnection);
      }
      if (xcb_connection_has_error(c) != 0) return;
      if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
      if ((fds[1].revents & POLLIN) != 0) return;
    }
  }

  Connection connection_;
  std::map<xcb_keycode_t, ScrollHotKeys::Key> keys_;
  os::UniqueFd stop_;
  std::function<void(ScrollHotKeys::Key)> pressed_;
  std::jthread thread_;
};

class RootScrollHotKeys final : public ScrollHotKeys {
 public:
  ~RootScrollHotKeys() override { unregisterKeys(); }

  bool registerKeys(std::function<void(Key)> pressed) override {
    unregisterKeys();
    // Presses already queued for an earlier registration find their token gone.
    auto token = std::make_shared<int>(0);
    token_ = token;
    grabs_ = Grabs::take([weak = std::weak_ptr<int>(token), pressed = std::move(pressed)](Key key) {
      if (weak.lock()) pressed(key);
    });
    if (!grabs_) token_.reset();
    return grabs_ != nullptr;
  }

  void unregisterKeys() override {
    grabs_.reset();
    token_.reset();
  }

 private:
  std::shared_ptr<int> token_;
  std::unique_ptr<Grabs> grabs_;
};

}  // namespace

std::unique_ptr<ScrollHotKeys> makeSystemScrollHotKeys() { return std::make_unique<RootScrollHotKeys>(); }

}  // namespace marvokel::daemon
