#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QString>

#include "app/theme/Palette.h"

class QWidget;

namespace marvokel::theme {
class ThemeProvider;
}
namespace marvokel::primitives {
class KitButton;
}
namespace marvokel::video_editor {
class VideoEditorWindow;
struct TranscriptionStatus;
}

// Small builders shared by several sidebar panels.
namespace marvokel::panels {

// A 28 px icon-only button showing "trash-2" at 14 px; the caller attaches
// the click.
primitives::KitButton* trash_icon_button(const theme::ThemeProvider& provider, const QString& id,
                                         const QString& tooltip);

// A titled card: the title, the action, and an optional 12 px muted summary.
QWidget* data_row(const QString& title, QWidget* action, const std::optional<QString>& summary,
                  const theme::Palette& palette);

// The information card: rounded box, 12 px padding, title over description.
QWidget* data_format_help(const QString& title, const QString& description, const theme::Palette& palette);

// A 14 px spinner "video-panel-spinner" followed by the text.
QWidget* busy_label(const QString& text);

// The label (12 px muted) at the left, the children in a row at the right.
QWidget* labeled_group(const QString& label, const std::vector<QWidget*>& children, const theme::Palette& palette);

// Where the zoom focus picker was last laid out, in window coordinates.
struct PickerBounds {
  float x = 0, y = 0, width = 0, height = 0;
};

// The cell the picker writes at every layout and its press handler reads.
class PickerBoundsCell {
 public:
  void store(const PickerBounds& bounds);
  std::optional<PickerBounds> load() const;

 private:
  mutable std::mutex mutex_;
  std::optional<PickerBounds> bounds_;
};

void record_picker_bounds(PickerBoundsCell& cell, const PickerBounds& bounds);

// The focus point (each clamped to 0..1) of a press at (x, y) on the
// picker; none before the first layout or for a picker without area.
std::optional<std::pair<double, double>> picker_focus_point(const PickerBoundsCell& cell, float x, float y);

// The subtitle generation button's label for the transcription status.
std::string generate_subtitles_button(const video_editor::TranscriptionStatus& status);

// A press (or a held move) at (x, y) on the zoom focus picker: the selected
// zoom segment's focus point moves there, as one edit; nothing before the
// picker's first layout, on a picker without area, or without a selection.
void apply_edit(const PickerBoundsCell& cell, video_editor::VideoEditorWindow& window, float x, float y);

}  // namespace marvokel::panels
