#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <QFuture>
#include <QPointer>
#include <QWidget>

#include "common/thread/SlotChannel.h"

namespace marvokel::intents {
class DesktopIconHold;
}

namespace marvokel::capture {

// One overlay window of the current session.
struct OverlayWindowEntry {
  std::uint64_t display_id = 0;
  QPointer<QWidget> window;  // an AreaOverlay
  std::uint64_t generation = 0;  // the frozen screen it holds; 0 = none
  bool activate = false;  // opened as the key window
};

// The process-wide capture overlay session. The shell reads the first four
// fields. UI thread only.
struct OverlaySession {
  // Overlay windows are open (the session's window list is not empty).
  bool active = false;
  // The overlay shows a recording outline (through the daemon's recording overlay).
  bool recording_outline_shown = false;
  // Work of the session still running; the recording capture switch waits for it.
  std::optional<QFuture<void>> pending_job;
  // The hidden prewarmed overlay windows, at most one per display, ready for
  // the next capture. The idle reclaim closes and deletes the ones it takes
  // from here.
  std::vector<QPointer<QWidget>> prewarmed_windows;
  // Increased whenever a session's windows are taken for closing; results
  // that come back later compare it and are dropped when it moved on.
  std::uint64_t session_number = 0;
  // The capture generation whose frozen screen must still be released; the
  // larger generation wins when set again.
  std::optional<std::uint64_t> release_owed;
  // The current capture's hold on the hidden desktop icons.
  std::shared_ptr<intents::DesktopIconHold> icon_hold;
  // The running timer capture's countdown channel: the end of the session
  // sends false through it, so the countdown ends without a capture.
  std::optional<thread::SlotSender<bool>> pending_completion;
  // The session number whose timer selection was already handed over.
  std::optional<std::uint64_t> timer_handoff;
  std::vector<OverlayWindowEntry> windows;
  // While set, a request about the overlay's target runs: presses are ignored.
  std::shared_ptr<const bool> request_in_flight;
};

}  // namespace marvokel::capture
