#include "app/system/hotkeys/NativeShell.h"

#include <algorithm>

#include "common/log/Log.h"

namespace marvokel::hotkeys {
namespace {

constexpr HotKey kEscape{0, KeyCode::Escape};
constexpr HotKey kEnter{0, KeyCode::Enter};

template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};

}  // namespace

std::string intent_log_name(std::string_view intent_id) {
  std::string name;
  bool start = true;
  for (char c : intent_id) {
    if (c == '-') {
      start = true;
      continue;
    }
    name += (start && c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    start = false;
  }
  return name;
}

NativeShell::NativeShell(std::unique_ptr<HotKeyService> service, EventSink tray_events)
    : service_(std::move(service)), tray_events_(std::move(tray_events)) {}

NativeShell::~NativeShell() {
  std::lock_guard lock(mutex_);
  if (!service_) return;
  for (const HotKey& key : registered_) (void)service_->unregister_hotkey(key);
  for (const auto& key : {prerecording_escape_, scroll_enter_, scroll_escape_})
    if (key) (void)service_->unregister_hotkey(*key);
}

void NativeShell::run(const NativeShellCommand& command) {
  std::lock_guard lock(mutex_);
  std::visit(Overloaded{
                 [&](const UpdateTray& c) { update_tray_locked(c.snapshot); },
                 [&](const SetTrayVisible& c) { set_tray_visible_locked(c.visible); },
                 [&](const RegisterShortcuts& c) { register_shortcuts_locked(c.bindings); },
                 [&](const SetPreRecordingEscape& c) { set_prerecording_escape_locked(c.on); },
                 [&](const SetScrollCaptureKeys& c) { set_scroll_capture_keys_locked(c.on); },
                 [&](const SuspendShortcuts& c) { suspend_shortcuts_locked(c.on); },
             },
             command);
}

void NativeShell::update_tray_locked(const state::ShellSnapshot& snapshot) {
  const tray_menu::TrayLook look{snapshot.dark, snapshot.recording};
  if (!status_item_) {
    // An icon the user hid stays hidden until the setting says otherwise.
    if (snapshot.tray_icon_hidden) return;
    auto created = tray_menu::StatusItem::create(look, tray_events_);
    if (!created) {
      log::error("tray", "creation failed: {}", created.error());
      return;
    }
    status_item_ = std::move(*created);
    return;
  }
  if (auto updated = status_item_->set_icon(look); !updated)
    log::error("tray", "icon update failed: {}", updated.error());
  status_item_->set_tooltip(snapshot.recording);
}

void NativeShell::set_tray_visible_locked(bool visible) {
  // The record is the tray icon itself here: hiding drops both, and a record
  // that exists is shown, so there is nothing to bring back.
  if (!visible) status_item_.reset();
}

void NativeShell::register_shortcuts_locked(const std::vector<config::GlobalShortcut>& bindings) {
  bindings_ = bindings;
  if (!suspended_) grab_shortcuts_locked(bindings_);
}

void NativeShell::suspend_shortcuts_locked(bool on) {
  if (on == suspended_) return;
  suspended_ = on;
  // Letting go of every grab: the keys reach the focused window instead.
  grab_shortcuts_locked(on ? std::vector<config::GlobalShortcut>{} : bindings_);
}

void NativeShell::grab_shortcuts_locked(const std::vector<config::GlobalShortcut>& bindings) {
  if (!service_) return;

  struct Wanted {
    HotKey hotkey;
    intents::IntentCode code;
    const std::string& accelerator;
  };
  // The first binding of a combination keeps it.
  std::vector<Wanted> wanted;
  const auto is_wanted = [&](const HotKey& key) {
    return std::ranges::any_of(wanted, [&](const Wanted& entry) { return entry.hotkey == key; });
  };
  for (const auto& binding : bindings) {
    const auto code = intents::intent_from_id(binding.intent);
    const auto hotkey = parse_accelerator(binding.accelerator);
    if (!hotkey || !code) {
      log::warning("hotkey", "unsupported accelerator {} for {}", binding.accelerator,
                   intent_log_name(binding.intent));
      continue;
    }
    if (!is_wanted(*hotkey)) wanted.push_back({*hotkey, *code, binding.accelerator});
  }

  // A combination that stays wanted stays grabbed: letting it go and taking
  // it again would lose a press made in between (and let another program
  // take it). Every other key is tried; one the desktop will not release
  // stays registered and tracked, so a later round can release or reuse it.
  const auto previous = std::move(intents_);
  const auto held = std::move(registered_);
  intents_.clear();
  registered_.clear();
  std::vector<HotKey> kept;
  std::vector<HotKey> still_held;
  for (const HotKey& key : held) {
    if (is_wanted(key)) {
      kept.push_back(key);
    } else if (auto released = service_->unregister_hotkey(key); !released) {
      log::error("hotkey", "unregister failed: {}", released.error());
      still_held.push_back(key);
    }
  }

  for (const Wanted& entry : wanted) {
    if (std::ranges::find(kept, entry.hotkey) == kept.end()) {
      if (auto registered = service_->register_hotkey(entry.hotkey); !registered) {
        log::error("hotkey", "register {} failed: {}", entry.accelerator, registered.error());
        continue;
      }
    }
    intents_[entry.hotkey.id()] = entry.code;
    registered_.push_back(entry.hotkey);
  }

  // Keys that could not be released keep working as before.
  for (const HotKey& key : still_held) {
    registered_.push_back(key);
    if (const auto old = previous.find(key.id()); old != previous.end()) intents_[key.id()] = old->second;
  }
}

void NativeShell::set_prerecording_escape_locked(bool on) {
  if (!service_) return;
  if (on) {
    if (prerecording_escape_) return;
    if (auto registered = service_->register_hotkey(kEscape); !registered) {
      log::error("hotkey", "register pre-recording Escape failed: {}", registered.error());
      return;
    }
    prerecording_escape_ = kEscape;
    return;
  }
  if (!prerecording_escape_) return;
  if (auto released = service_->unregister_hotkey(*prerecording_escape_); !released) {
    log::error("hotkey", "unregister pre-recording Escape failed: {}", released.error());
    return;
  }
  prerecording_escape_.reset();
}

void NativeShell::set_scroll_capture_keys_locked(bool on) {
  if (!service_) return;
  if (on) {
    if (scroll_enter_) return;
    auto enter = service_->register_hotkey(kEnter);
    auto escape = service_->register_hotkey(kEscape);
    if (enter && escape) {
      scroll_enter_ = kEnter;
      scroll_escape_ = kEscape;
      return;
    }
    log::error("hotkey", "register scroll-capture shortcuts failed: {}",
               !enter ? enter.error() : escape.error());
    if (enter) (void)service_->unregister_hotkey(kEnter);
    if (escape) (void)service_->unregister_hotkey(kEscape);
    return;
  }
  if (scroll_enter_) {
    if (auto released = service_->unregister_hotkey(*scroll_enter_); !released) {
      log::error("hotkey", "unregister scroll-capture Enter failed: {}", released.error());
    } else {
      scroll_enter_.reset();
    }
  }
  if (scroll_escape_) {
    if (auto released = service_->unregister_hotkey(*scroll_escape_); !released) {
      log::error("hotkey", "unregister scroll-capture Escape failed: {}", released.error());
    } else {
      scroll_escape_.reset();
    }
  }
}

std::optional<intents::ShellEvent> NativeShell::route_hotkey(std::uint32_t id) {
  std::lock_guard lock(mutex_);
  if (prerecording_escape_ && prerecording_escape_->id() == id) return intents::PreRecordingEscape{};
  if (scroll_enter_ && scroll_enter_->id() == id) return intents::ScrollCaptureEnter{};
  if (scroll_escape_ && scroll_escape_->id() == id) return intents::ScrollCaptureEscape{};
  const auto found = intents_.find(id);
  if (found == intents_.end()) return std::nullopt;
  std::optional<intents::Anchor> anchor;
  if (status_item_) anchor = status_item_->anchor();
  return intents::RunIntent{found->second, anchor};
}

std::vector<HotKey> NativeShell::registered_hotkeys() const {
  std::lock_guard lock(mutex_);
  return registered_;
}

std::optional<intents::IntentCode> NativeShell::intent_of(std::uint32_t id) const {
  std::lock_guard lock(mutex_);
  const auto found = intents_.find(id);
  if (found == intents_.end()) return std::nullopt;
  return found->second;
}

bool NativeShell::holds_prerecording_escape() const {
  std::lock_guard lock(mutex_);
  return prerecording_escape_.has_value();
}

bool NativeShell::holds_scroll_capture_keys() const {
  std::lock_guard lock(mutex_);
  return scroll_enter_.has_value() || scroll_escape_.has_value();
}

tray_menu::StatusItem* NativeShell::status_item() const {
  std::lock_guard lock(mutex_);
  return status_item_.get();
}

}  // namespace marvokel::hotkeys
