// The trackers' desktop input on X11: pointer and cursor image through core
// requests and XFixes, presses and releases as XInput 2 raw events on the
// root window (seen whatever holds the focus or a grab, and only copies).

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <mutex>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>
#include <xcb/xinput.h>

#include "common/os/UniqueFd.h"
#include "common/thread/ThreadName.h"
#include "daemon/platform/KeysymKeyCodes.h"
#include "daemon/platform/X11CoreCursors.h"
#include "daemon/platform/XcbHandles.h"
#include "daemon/recording/TrackerInput.h"

namespace marvokel::daemon {
namespace {

using native::Connection;
using native::Reply;

struct Display {
  Connection connection;
  xcb_window_t root = XCB_NONE;
};

std::optional<Display> connectDisplay() {
  Display display;
  int screenNumber = 0;
  display.connection.reset(xcb_connect(nullptr, &screenNumber));
  xcb_connection_t* c = display.connection.get();
  if (xcb_connection_has_error(c) != 0) return std::nullopt;
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
  if (screens.rem == 0) return std::nullopt;
  display.root = screens.data->root;
  return display;
}

// One XInput 2 raw-event selection on a connection and thread of its own;
// `handle` runs on that thread for each raw event. Dropping it stops the thread.
class RawEventWatch final : public InputWatch {
 public:
  using Handler = std::function<void(xcb_connection_t*, const xcb_generic_event_t&, std::uint16_t eventType)>;

  static std::unique_ptr<RawEventWatch> start(std::uint32_t mask, std::string threadName, Handler handle,
                                              std::function<void(xcb_connection_t*)> prepare = nullptr) {
    auto display = connectDisplay();
    if (!display) return nullptr;
    xcb_connection_t* c = display->connection.get();
    const xcb_query_extension_reply_t* xinput = xcb_get_extension_data(c, &xcb_input_id);
    if (xinput == nullptr || xinput->present == 0) return nullptr;
    Reply<xcb_input_xi_query_version_reply_t> version(
        xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr));
    if (!version || version->major_version < 2) return nullptr;
    struct {
      xcb_input_event_mask_t head;
      std::uint32_t mask;
    } selection{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, mask};
    Reply<xcb_generic_error_t> error(
        xcb_request_check(c, xcb_input_xi_select_events_checked(c, display->root, 1, &selection.head)));
    if (error) return nullptr;
    if (prepare) prepare(c);

    auto watch = std::unique_ptr<RawEventWatch>(new RawEventWatch());
    watch->display_ = std::move(*display);
    watch->opcode_ = xinput->major_opcode;
    watch->stop_ = os::UniqueFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!watch->stop_) return nullptr;
    watch->handle_ = std::move(handle);
    RawEventWatch* raw = watch.get();
    watch->thread_ = std::thread([raw, name = std::move(threadName)] {
      thread::set_current_name(name);
      raw->run();
    });
    return watch;
  }

  ~RawEventWatch() override {
    const std::uint64_t one = 1;
    // One write cannot fill the eventfd's counter.
    [[maybe_unused]] const auto written = ::write(stop_.get(), &one, sizeof one);
    thread_.join();
  }

 private:
  RawEventWatch() = default;

  void run() {
    xcb_connection_t* c = display_.connection.get();
    pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {stop_.get(), POLLIN, 0}};
    for (;;) {
      while (Reply<xcb_generic_event_t> event{xcb_poll_for_event(c)}) {
        if ((event->response_type & 0x7f) != XCB_GE_GENERIC) continue;
        const auto& generic = reinterpret_cast<const xcb_ge_generic_event_t&>(*event);
        if (generic.extension == opcode_) handle_(c, *event, generic.event_type);
      }
      if (xcb_connection_has_error(c) != 0) return;
      if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
      if ((fds[1].revents & POLLIN) != 0) return;
    }
  }

  Display display_;
  std::uint8_t opcode_ = 0;
  os::UniqueFd stop_;
  Handler handle_;
  std::thread thread_;
};

std::int64_t hashPixels(const std::uint32_t* pixels, int count) {
  std::uint64_t hash = 1469598103934665603ull;  // FNV-1a
  for (int i = 0; i < count; ++i) {
    hash ^= pixels[i];
    hash *= 1099511628211ull;
  }
  return static_cast<std::int64_t>(hash);
}

class X11PointerInput final : public PointerInput {
 public:
  X11PointerInput() {
    if (auto display = connectDisplay()) {
      display_ = std::move(*display);
      xcb_connection_t* c = display_.connection.get();
      const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
      if (xfixes != nullptr && xfixes->present != 0) {
        // XFixes answers nothing before its version is asked for.
        Reply<xcb_xfixes_query_version_reply_t> version(
            xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 4, 0), nullptr));
        hasCursorImages_ = version && version->major_version >= 2;
      }
    }
  }

  std::optional<Pointer> pointer() override {
    std::lock_guard lock(mutex_);
    xcb_connection_t* c = display_.connection.get();
    if (c == nullptr) return std::nullopt;
    Reply<xcb_query_pointer_reply_t> reply(xcb_query_pointer_reply(c, xcb_query_pointer(c, display_.root), nullptr));
    if (!reply) return std::nullopt;
    return Pointer{static_cast<double>(reply->root_x), static_cast<double>(reply->root_y),
                   (reply->mask & XCB_KEY_BUT_MASK_BUTTON_1) != 0, (reply->mask & XCB_KEY_BUT_MASK_BUTTON_3) != 0};
  }

  std::optional<CursorImage> cursorImage() override {
    std::lock_guard lock(mutex_);
    xcb_connection_t* c = display_.connection.get();
    if (c == nullptr || !hasCursorImages_) return std::nullopt;
    Reply<xcb_xfixes_get_cursor_image_and_name_reply_t> reply(
        xcb_xfixes_get_cursor_image_and_name_reply(c, xcb_xfixes_get_cursor_image_and_name(c), nullptr));
    if (!reply) return std::nullopt;
    const int pixels = xcb_xfixes_get_cursor_image_and_name_cursor_image_length(reply.get());
    CursorImage image;
    image.width = reply->width;
    image.height = reply->height;
    image.hotSpotX = reply->xhot;
    image.hotSpotY = reply->yhot;
    const std::uint32_t* argb = xcb_xfixes_get_cursor_image_and_name_cursor_image(reply.get());
    image.dataHash = hashPixels(argb, pixels);
    image.name.assign(xcb_xfixes_get_cursor_image_and_name_name(reply.get()),
                      xcb_xfixes_get_cursor_image_and_name_name_length(reply.get()));
    if (image.name.empty() && pixels == image.width * image.height) image.name = coreCursorName(image, argb);
    return image;
  }

  std::optional<RecordingRect> windowBounds(std::uint32_t windowID) override {
    std::lock_guard lock(mutex_);
    xcb_connection_t* c = display_.connection.get();
    if (c == nullptr) return std::nullopt;
    Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, windowID), nullptr));
    if (!geometry) return std::nullopt;
    Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, windowID, display_.root, 0, 0), nullptr));
    if (!origin) return std::nullopt;
    return RecordingRect{static_cast<double>(origin->dst_x), static_cast<double>(origin->dst_y),
                         static_cast<double>(geometry->width), static_cast<double>(geometry->height)};
  }

  std::unique_ptr<InputWatch> watchButtons(std::function<void(ButtonEvent)> onButton,
                                           MainExecutor executor) override {
    return RawEventWatch::start(
        XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE, "cursor-buttons",
        [onButton = std::move(onButton), executor = std::move(executor)](
            xcb_connection_t*, const xcb_generic_event_t& event, std::uint16_t type) {
          if (type != XCB_INPUT_RAW_BUTTON_PRESS && type != XCB_INPUT_RAW_BUTTON_RELEASE) return;
          const auto& raw = reinterpret_cast<const xcb_input_raw_button_press_event_t&>(event);
          // Buttons 1 and 3 are left and right; the wheel (4 to 7) and others are not clicks.
          if (raw.detail != 1 && raw.detail != 3) return;
          const ButtonEvent button{raw.detail == 1 ? Button::left : Button::right, type == XCB_INPUT_RAW_BUTTON_PRESS};
          executor([onButton, button] { onButton(button); });
        });
  }

 private:
  // A cursor without a name is one of the server's font cursors or an
  // application's own picture; the font's shapes tell which. Called with the
  // lock held; the answer is kept for the image until the cursor changes.
  std::string coreCursorName(const CursorImage& image, const std::uint32_t* argb) {
    if (lastUnnamed_ && lastUnnamed_->first == image.dataHash) return lastUnnamed_->second;
    if (!coreCursors_) coreCursors_ = X11CoreCursors::learn(display_.connection.get(), display_.root);
    std::string name(coreCursors_->nameOf(argb, image.width, image.height, image.hotSpotX, image.hotSpotY));
    lastUnnamed_.emplace(image.dataHash, name);
    return name;
  }

  std::mutex mutex_;  // one request and its reply at a time: callers are the main thread and the video queue
  Display display_;
  bool hasCursorImages_ = false;
  std::optional<X11CoreCursors> coreCursors_;                      // learnt at the first unnamed cursor
  std::optional<std::pair<std::int64_t, std::string>> lastUnnamed_;  // image hash, font cursor name
};

class X11KeyInput final : public KeyInput {
 public:
  std::unique_ptr<InputWatch> watchKeys(std::function<void(KeyEvent)> onKey, MainExecutor executor) override {
    // Held modifier keys, by keycode; only the watch's thread touches it.
    auto held = std::make_shared<std::map<xcb_keycode_t, std::uint32_t>>();
    auto symbols = std::make_shared<std::unique_ptr<xcb_key_symbols_t, native::KeySymbolsCloser>>();
    return RawEventWatch::start(
        XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE, "key-watch",
        [onKey = std::move(onKey), executor = std::move(executor), held, symbols](
            xcb_connection_t*, const xcb_generic_event_t& event, std::uint16_t type) {
          if (type != XCB_INPUT_RAW_KEY_PRESS && type != XCB_INPUT_RAW_KEY_RELEASE) return;
          if (!*symbols) return;
          const auto& raw = reinterpret_cast<const xcb_input_raw_key_press_event_t&>(event);
          const auto keycode = static_cast<xcb_keycode_t>(raw.detail);
          const bool pressed = type == XCB_INPUT_RAW_KEY_PRESS;
          const xcb_keysym_t keysym = xcb_key_symbols_get_keysym(symbols->get(), keycode, 0);
          if (native::isModifierKeysym(keysym)) {
            if (pressed) {
              (*held)[keycode] = native::modifierFlagForKeysym(keysym);
            } else {
              held->erase(keycode);
            }
            return;
          }
          std::uint32_t modifiers = 0;
          for (const auto& [code, flag] : *held) modifiers |= flag;
          // Keys without a virtual key code get one past the table's range, so their "Key<n>" names never clash.
          const int keyCode = native::virtualKeyCodeForKeysym(keysym).value_or(256 + keycode);
          const KeyEvent key{keyCode, modifiers, pressed};
          executor([onKey, key] { onKey(key); });
        },
        [symbols](xcb_connection_t* c) { symbols->reset(xcb_key_symbols_alloc(c)); });
  }
};

}  // namespace

std::shared_ptr<PointerInput> desktopPointerInput() { return std::make_shared<X11PointerInput>(); }
std::shared_ptr<KeyInput> desktopKeyInput() { return std::make_shared<X11KeyInput>(); }

}  // namespace marvokel::daemon
