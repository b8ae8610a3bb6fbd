#pragma once

#include <cstdint>

#include <QRectF>

namespace marvokel::state {
struct AppContext;
}

// What the recording control asks of the shell and the capture workflow.
// UI thread only.
namespace marvokel::recording {

// Re-applies the global shortcuts and the tray for the current state: the
// pre-recording Escape is on while a panel is open and nothing records.
void sync_shell(state::AppContext& context);

// Clears the outline marker and ends the capture overlay session.
void capture_end_overlay_session(state::AppContext& context);

// After a recording selection ended without a recording: restores the idle
// state (no iOS device) or finishes the target switch (an iOS device).
void finish_recording_selection(bool ios_device_selected, state::AppContext& context);

// Outlines a recorded window through the daemon's recording overlay, on the
// blocking pool; false when the request could not be started.
bool outline_recording_target(std::uint64_t window_id, state::AppContext& context);

// Opens the panel for a whole display (bounds rounded half away from zero,
// saturating to 32 bits).
void open_display_recording_panel(state::AppContext& context, const QRectF& bounds, std::uint32_t display_id);

}  // namespace marvokel::recording
