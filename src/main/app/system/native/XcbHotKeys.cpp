#include "app/system/native/XcbHotKeys.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <set>
#include <vector>

#include <fmt/format.h>

#include "platform/XConnection.h"

namespace marvokel::native {
namespace {

using hotkeys::HotKey;
using hotkeys::KeyCode;
using platform::XcbError;
using platform::XcbReply;

struct KeySymbolsDeleter {
  void operator()(xcb_key_symbols_t* symbols) const { xcb_key_symbols_free(symbols); }
};

constexpr std::uint16_t kModifierMask =
    XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

xcb_keysym_t keysym_of(KeyCode key) {
  const auto code = static_cast<int>(key);
  if (key >= KeyCode::Digit0 && key <= KeyCode::Digit9) return XK_0 + (code - static_cast<int>(KeyCode::Digit0));
  if (key >= KeyCode::KeyA && key <= KeyCode::KeyZ) return XK_a + (code - static_cast<int>(KeyCode::KeyA));
  if (key >= KeyCode::F1 && key <= KeyCode::F12) return XK_F1 + (code - static_cast<int>(KeyCode::F1));
  switch (key) {
    case KeyCode::Space: return XK_space;
    case KeyCode::Enter: return XK_Return;
    case KeyCode::Tab: return XK_Tab;
    case KeyCode::Escape: return XK_Escape;
    case KeyCode::Backspace: return XK_BackSpace;
    case KeyCode::Delete: return XK_Delete;
    case KeyCode::Insert: return XK_Insert;
    case KeyCode::Home: return XK_Home;
    case KeyCode::End: return XK_End;
    case KeyCode::PageUp: return XK_Prior;
    case KeyCode::PageDown: return XK_Next;
    case KeyCode::ArrowUp: return XK_Up;
    case KeyCode::ArrowDown: return XK_Down;
    case KeyCode::ArrowLeft: return XK_Left;
    case KeyCode::ArrowRight: return XK_Right;
    case KeyCode::PrintScreen: return XK_Print;
    case KeyCode::Equal: return XK_equal;
    case KeyCode::Minus: return XK_minus;
    case KeyCode::BracketLeft: return XK_bracketleft;
    case KeyCode::BracketRight: return XK_bracketright;
    case KeyCode::Backslash: return XK_backslash;
    case KeyCode::Semicolon: return XK_semicolon;
    case KeyCode::Quote: return XK_apostrophe;
    case KeyCode::Comma: return XK_comma;
    case KeyCode::Period: return XK_period;
    case KeyCode::Slash: return XK_slash;
    case KeyCode::Backquote: return XK_grave;
    default: return XCB_NO_SYMBOL;
  }
}

std::uint16_t x_modifiers(std::uint16_t modifiers) {
  std::uint16_t mask = 0;
  if (modifiers & hotkeys::kOption) mask |= XCB_MOD_MASK_1;
  if (modifiers & hotkeys::kControl) mask |= XCB_MOD_MASK_CONTROL;
  if (modifiers & hotkeys::kShift) mask |= XCB_MOD_MASK_SHIFT;
  if (modifiers & hotkeys::kSuper) mask |= XCB_MOD_MASK_4;
  return mask;
}

std::string describe(const xcb_generic_error_t& error) {
  if (error.error_code == XCB_ACCESS) return "BadAccess (the combination is taken by another program)";
  return fmt::format("X error {} (major opcode {})", error.error_code, error.major_code);
}

// One grab of a key on the root window: a key code with exact modifiers.
struct Grab {
  xcb_keycode_t keycode;
  std::uint16_t modifiers;
  bool operator==(const Grab&) const = default;
};

class XcbHotKeyService final : public hotkeys::HotKeyService, public QAbstractNativeEventFilter {
 public:
  XcbHotKeyService(xcb_connection_t* conn, xcb_window_t root, hotkeys::HotKeyCallback callback)
      : conn_(conn), root_(root), symbols_(xcb_key_symbols_alloc(conn)), callback_(std::move(callback)) {
    num_lock_mask_ = find_num_lock_mask();
    QCoreApplication::instance()->installNativeEventFilter(this);
  }

  // The toolkit's connection outlives the service: grabs still held here
  // would stay on the desktop, out of anyone's reach.
  ~XcbHotKeyService() override {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
    std::vector<Grab> held;
    for (const Key& key : keys_) held.insert(held.end(), key.grabs.begin(), key.grabs.end());
    (void)ungrab(held);
  }

  std::expected<void, std::string> register_hotkey(const HotKey& hotkey) override {
    // X lets one client grab a combination twice and ungrab it once for
    // both; count the registrations so each let-go releases only its own.
    if (Key* held = find(hotkey)) {
      ++held->registrations;
      return {};
    }
    const auto grabs = grabs_of(hotkey);
    if (!grabs) return std::unexpected(grabs.error());
    std::vector<xcb_void_cookie_t> cookies;
    for (const Grab& grab : *grabs) {
      // Not owner events: also with one of our own windows focused the press
      // comes as the root window's, where the filter looks for it.
      cookies.push_back(xcb_grab_key_checked(conn_, 0, root_, grab.modifiers, grab.keycode, XCB_GRAB_MODE_ASYNC,
                                             XCB_GRAB_MODE_ASYNC));
    }
    std::optional<std::string> failure;
    std::vector<Grab> taken;
    for (std::size_t i = 0; i < cookies.size(); ++i) {
      XcbError error(xcb_request_check(conn_, cookies[i]));
      if (error) {
        if (!failure) failure = describe(*error);
      } else {
        taken.push_back((*grabs)[i]);
      }
    }
    if (failure) {
      // All or nothing: a half-grabbed combination would fire only with some locks on.
      (void)ungrab(taken);
      return std::unexpected(*failure);
    }
    keys_.push_back({hotkey, *grabs, 1});
    return {};
  }

  std::expected<void, std::string> unregister_hotkey(const HotKey& hotkey) override {
    const auto held = std::ranges::find_if(keys_, [&](const Key& key) { return key.hotkey == hotkey; });
    if (held == keys_.end()) return std::unexpected(std::string("the combination is not registered"));
    if (held->registrations > 1) {
      --held->registrations;
      return {};
    }
    if (auto failure = ungrab(held->grabs)) return std::unexpected(*failure);
    down_.erase(hotkey.id());
    keys_.erase(held);
    return {};
  }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const std::uint8_t kind = event->response_type & 0x7f;
    if (kind != XCB_KEY_PRESS && kind != XCB_KEY_RELEASE) return false;
    const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
    if (key->root != root_ || key->event != root_) return false;

    if (kind == XCB_KEY_RELEASE) {
      // Matched by key alone: the modifiers may be let go first.
      bool ours = false;
      for (const Key& held : keys_) {
        if (!held.uses(key->detail) || !down_.contains(held.hotkey.id())) continue;
        down_.erase(held.hotkey.id());
        ours = true;
        if (callback_) callback_(held.hotkey.id(), false);
      }
      return ours;
    }
    const std::uint16_t state = key->state & kModifierMask;
    for (const Key& held : keys_) {
      if (!held.uses(key->detail) || x_modifiers(held.hotkey.modifiers) != state) continue;
      // Auto-repeat while the key stays down is one press.
      if (down_.insert(held.hotkey.id()).second && callback_) callback_(held.hotkey.id(), true);
      return true;
    }
    return false;
  }

 private:
  struct Key {
    HotKey hotkey;
    std::vector<Grab> grabs;
    int registrations = 1;
    bool uses(xcb_keycode_t keycode) const {
      return std::ranges::any_of(grabs, [&](const Grab& grab) { return grab.keycode == keycode; });
    }
  };

  // Lets go of `grabs` and waits for the server's answers, so the keys are
  // free for other programs on return; the first error, if any.
  std::optional<std::string> ungrab(const std::vector<Grab>& grabs) {
    std::vector<xcb_void_cookie_t> cookies;
    for (const Grab& grab : grabs) cookies.push_back(xcb_ungrab_key_checked(conn_, grab.keycode, root_, grab.modifiers));
    std::optional<std::string> failure;
    for (auto cookie : cookies) {
      XcbError error(xcb_request_check(conn_, cookie));
      if (error && !failure) failure = describe(*error);
    }
    return failure;
  }

  Key* find(const HotKey& hotkey) {
    const auto held = std::ranges::find_if(keys_, [&](const Key& key) { return key.hotkey == hotkey; });
    return held == keys_.end() ? nullptr : &*held;
  }

  std::expected<std::vector<Grab>, std::string> grabs_of(const HotKey& hotkey) {
    const xcb_keysym_t keysym = keysym_of(hotkey.key);
    XcbReply<xcb_keycode_t> keycodes(symbols_ ? xcb_key_symbols_get_keycode(symbols_.get(), keysym) : nullptr);
    std::vector<xcb_keycode_t> codes;
    for (const xcb_keycode_t* code = keycodes.get(); code && *code != XCB_NO_SYMBOL; ++code) codes.push_back(*code);
    if (codes.empty()) return std::unexpected(std::string("the keyboard has no such key"));

    const std::uint16_t base = x_modifiers(hotkey.modifiers);
    const std::array<std::uint16_t, 4> locks{0, XCB_MOD_MASK_LOCK, num_lock_mask_,
                                             static_cast<std::uint16_t>(XCB_MOD_MASK_LOCK | num_lock_mask_)};
    std::vector<Grab> grabs;
    for (xcb_keycode_t code : codes) {
      for (std::uint16_t lock : locks) {
        const Grab grab{code, static_cast<std::uint16_t>(base | lock)};
        if (std::ranges::find(grabs, grab) == grabs.end()) grabs.push_back(grab);
      }
    }
    return grabs;
  }

  // The modifier bit Num Lock sets (Mod2 on most keyboards); 0 without one.
  std::uint16_t find_num_lock_mask() {
    if (!symbols_) return 0;
    XcbReply<xcb_keycode_t> num_lock(xcb_key_symbols_get_keycode(symbols_.get(), XK_Num_Lock));
    XcbReply<xcb_get_modifier_mapping_reply_t> mapping(
        xcb_get_modifier_mapping_reply(conn_, xcb_get_modifier_mapping(conn_), nullptr));
    if (!num_lock || !mapping) return 0;
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(mapping.get());
    const int per_modifier = mapping->keycodes_per_modifier;
    for (int modifier = 0; modifier < 8; ++modifier) {
      for (int i = 0; i < per_modifier; ++i) {
        const xcb_keycode_t code = codes[modifier * per_modifier + i];
        if (code == XCB_NO_SYMBOL) continue;
        for (const xcb_keycode_t* n = num_lock.get(); *n != XCB_NO_SYMBOL; ++n)
          if (*n == code) return static_cast<std::uint16_t>(1u << modifier);
      }
    }
    return 0;
  }

  xcb_connection_t* conn_;
  xcb_window_t root_;
  std::unique_ptr<xcb_key_symbols_t, KeySymbolsDeleter> symbols_;
  hotkeys::HotKeyCallback callback_;
  std::uint16_t num_lock_mask_ = 0;
  std::vector<Key> keys_;
  std::set<std::uint32_t> down_;  // ids whose key is held down
};

}  // namespace

std::expected<std::unique_ptr<hotkeys::HotKeyService>, std::string> create_xcb_hotkey_service(
    hotkeys::HotKeyCallback callback) {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (!app) return std::unexpected(std::string("no graphical application"));
  auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* conn = x11 ? x11->connection() : nullptr;
  if (!conn) return std::unexpected(std::string("the desktop is not an X11 session"));
  char* host = nullptr;
  int display_number = 0;
  int screen_number = 0;
  if (!xcb_parse_display(nullptr, &host, &display_number, &screen_number)) screen_number = 0;
  std::free(host);
  auto roots = xcb_setup_roots_iterator(xcb_get_setup(conn));
  for (int i = 0; i < screen_number && roots.rem > 1; ++i) xcb_screen_next(&roots);
  if (!roots.data) return std::unexpected(std::string("the X server has no screen"));
  return std::make_unique<XcbHotKeyService>(conn, roots.data->root, std::move(callback));
}

}  // namespace marvokel::native
