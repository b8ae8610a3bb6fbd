#pragma once

#include <chrono>
#include <cstdint>

#include <QPointer>

#include "app/editor/export/ExportSnapshot.h"

namespace marvokel::editor {
class EditorWindow;
}
namespace marvokel::state {
struct AppContext;
}

// Copying the screenshot to the clipboard as one PNG image.
namespace marvokel::window {

// How long the copied indicator stays on after a copy.
inline constexpr std::chrono::milliseconds kCopiedIndicatorDuration{2000};

// The app-wide copy counter all editor windows share: only the copy whose
// number is still the latest when its PNG is ready reaches the clipboard.
// Starts at 0. UI thread only.
std::uint64_t& editor_copy_generation();

// Encodes the PNG in the background; then, when `generation` is still the
// latest, puts it on the clipboard (or shows "Copy failed") and sets the
// copied indicator, cleared `indicator_duration` later, or closes the
// editor when `close_on_copy`. A stale copy is dropped without a word.
void copy_task(editor::ExportSnapshot snapshot, std::uint64_t generation, bool close_on_copy,
               QPointer<editor::EditorWindow> window, state::AppContext& context,
               std::chrono::milliseconds indicator_duration = kCopiedIndicatorDuration);

}  // namespace marvokel::window
