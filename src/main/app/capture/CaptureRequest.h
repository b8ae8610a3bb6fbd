#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/capture/CaptureGenerations.h"
#include "app/daemon/DaemonRecords.h"
#include "app/intents/DesktopIconHider.h"

namespace marvokel::capture {

// Which flow receives an overlay's selection. Values are fixed.
enum class OverlayPurpose : std::uint8_t {
  Screenshot = 0,
  TextRecognition = 1,
  QrCode = 2,
  Timer = 3,
  ScrollCapture = 4,
  Recording = 5,
  EditorCapture = 6,  // a selection the Coordinator waits for, for the editor
};

// No pending selection request (the Coordinator's pending-selection byte).
inline constexpr std::uint8_t kNoPendingSelection = 255;

// The area to capture: global top-left points, the display's scale and
// origin, and the display id when known.
using CaptureArea = daemon::CaptureRect;

// What the overlay hands to Coordinator::handle_selection when the user
// confirms an area or a display. Moved along, never copied by the flows.
struct CaptureRequest {
  CaptureArea area;
  OverlayPurpose purpose = OverlayPurpose::Screenshot;
  // The overlay's own windows, left out of a live capture.
  std::vector<std::uint32_t> excluded_window_ids;
  // The reservation of the frozen frames to cut from (screenshot.freezeScreen on).
  FrozenFrameGuard frozen_frame;
  // The generation of the ended overlay session, released when the request ends.
  std::optional<std::uint64_t> generation;
  // The capture's hold on the hidden desktop icons, given back when it ends.
  std::shared_ptr<intents::DesktopIconHold> icon_hold;
  // The overlay session the selection came from.
  std::optional<std::uint64_t> session_number;
};

// What the overlay hands to Coordinator::capture_window when the user picks
// a window: the window's bounds as the area and its X id.
struct WindowCaptureRequest {
  CaptureArea bounds;
  std::uint32_t window_id = 0;
  FrozenFrameGuard frozen_frame;
  std::optional<std::uint64_t> generation;
  std::shared_ptr<intents::DesktopIconHold> icon_hold;
  // Registers an in-flight desktop-icon job that ends with the capture job.
  bool register_icon_job = false;
};

}  // namespace marvokel::capture
