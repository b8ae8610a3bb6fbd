#pragma once

#include "app/capture/flows/ModeFlows.h"

// The steps around a mode flow's opener: freezing the screen first, or
// releasing an earlier frozen screen before opening. UI thread only.
namespace marvokel::capture {

// Takes a generation, freezes in the background and opens the windows
// hidden until the freeze step is over.
void start_freezing_flow(state::AppContext& context, CaptureModeArgs args, Opener opener);
// Releases the previous generation in the background, then opens.
void release_then_open(state::AppContext& context, CaptureModeArgs args, Opener opener);
// The screen capture of the only display: the previous frozen screen is
// released first, then the whole display goes to the coordinator.
void capture_single_display(state::AppContext& context, std::optional<std::uint64_t> previous,
                            const CaptureDisplay& display);
// The session's desktop-icon hold goes back (shown again in the background).
void give_back_icon_hold(state::AppContext& context);

}  // namespace marvokel::capture
