#pragma once

#include <cstdint>
#include <optional>
#include <variant>

#include <QRectF>

#include "app/intents/IntentId.h"

namespace marvokel::intents {

// Where an intent was started from: the tray icon's rectangle on screen
// (points) and the scale factor of its screen.
struct Anchor {
  QRectF rect;
  double scale = 1.0;
  bool operator==(const Anchor&) const = default;
};

// What global shortcuts and the tray hand to the main thread.
struct RunIntent {
  IntentCode code;
  std::optional<Anchor> anchor;
  bool operator==(const RunIntent&) const = default;
};
struct HotKey {
  std::uint32_t id = 0;
  bool operator==(const HotKey&) const = default;
};
struct TrayClick {
  std::optional<Anchor> anchor;
  bool operator==(const TrayClick&) const = default;
};
struct PreRecordingEscape {
  bool operator==(const PreRecordingEscape&) const = default;
};
struct ScrollCaptureEnter {
  bool operator==(const ScrollCaptureEnter&) const = default;
};
struct ScrollCaptureEscape {
  bool operator==(const ScrollCaptureEscape&) const = default;
};

using ShellEvent = std::variant<RunIntent, HotKey, TrayClick, PreRecordingEscape, ScrollCaptureEnter, ScrollCaptureEscape>;

}  // namespace marvokel::intents
