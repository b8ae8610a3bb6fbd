#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <QFuture>
#include <QPointer>
#include <QWidget>

namespace marvokel::intents {
class DesktopIconHold;
}

namespace marvokel::capture {

// The process-wide capture overlay session, as far as the shell reads it:
// the capture workflow owns it and keeps these fields. UI thread only.
struct OverlaySession {
  bool active = false;
  // The overlay shows a recording outline (through the daemon's recording overlay).
  bool recording_outline_shown = false;
  // Work of the session still running; the recording capture switch waits for it.
  std::optional<QFuture<void>> pending_job;
  // The hidden prewarmed overlay windows, ready for the next capture. The
  // idle reclaim closes and deletes the ones it takes from here.
  std::vector<QPointer<QWidget>> prewarmed_windows;
  // Increased whenever a session's windows are taken for closing; results
  // that come back later compare it and are dropped when it moved on.
  std::uint64_t session_number = 0;
  // The capture generation whose frozen screen must still be released; the
  // larger generation wins when set again.
  std::optional<std::uint64_t> release_owed;
  // The current capture's hold on the hidden desktop icons.
  std::shared_ptr<intents::DesktopIconHold> icon_hold;
};

}  // namespace marvokel::capture
