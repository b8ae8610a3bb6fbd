#pragma once

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QString>

#include "app/theme/Palette.h"
#include "app/ui/QtText.h"
#include "app/ui/primitives/Button.h"
#include "app/windows/video_editor/model/DataEditorDocuments.h"
#include "app/windows/video_editor/model/TimelineItems.h"
#include "app/windows/video_editor/panels/PanelRows.h"

class QAbstractButton;
class QComboBox;
class QLabel;

namespace marvokel::state {
struct AppContext;
}
namespace marvokel::video_editor {
class VideoEditorDocument;
class VideoEditorWindow;
}

// What the built-in panels share beyond the rows: the window they edit, the
// theme, and small builders that wire a control to one setter of its document.
namespace marvokel::panels {

using Window = video_editor::VideoEditorWindow;
using Document = video_editor::VideoEditorDocument;
using ChoicePairs = std::vector<std::pair<std::string, std::string>>;

struct PanelEnv {
  Window& window;
  const theme::ThemeProvider& provider;
  theme::Palette palette;
  state::AppContext& context;
};

using marvokel::qs;

// Text of `pixels` size in a colour: sized_text on one line, panel_text wrapping.
QLabel* sized_text(const QString& text, int pixels, const QColor& color, int weight = 400);
QLabel* panel_text(const QString& text, int pixels, const QColor& color, int weight = 400);
QLabel* muted_line(const QString& text, const theme::Palette& palette);

// A thin horizontal rule in the border colour.
QWidget* separator(const theme::Palette& palette);

// The children side by side, wrapping onto more lines when the panel is too
// narrow for them; `spread` puts the space between the first and the rest.
QWidget* row_of(const std::vector<QWidget*>& children, int gap, bool spread = false);
inline QWidget* row_of(std::initializer_list<QWidget*> children, int gap, bool spread = false) {
  return row_of(std::vector<QWidget*>(children), gap, spread);
}

// Each operation reaches the window only while it still exists.
std::function<void()> on_window(Window& window, std::function<void(Window&)> action);

// A button calling `action` on the window when clicked.
primitives::KitButton* action_button(const PanelEnv& env, const QString& id, const QString& label,
                                     std::optional<std::string_view> icon, std::function<void(Window&)> action,
                                     std::string_view style = "compact");

// "Edit" and "Create Manually" of the side data: shown, but disabled until
// the window has its data editor.
primitives::KitButton* data_editor_button(const PanelEnv& env, const QString& id, const QString& label,
                                          std::string_view icon, data_editor::DataKind kind);

// A switch row whose toggle calls `setter` with the new value.
QWidget* window_switch(const PanelEnv& env, const QString& label, const QString& id, bool checked,
                       void (Document::*setter)(bool));

// The on/off switch alone (for a panel header); a toggle calls `changed`.
QAbstractButton* header_switch(const QString& label, const QString& id, bool checked, const theme::Palette& palette,
                               std::function<void(bool)> changed);

// A bare select `id` over the pairs showing `current` (nothing, or the
// placeholder, when not listed); a pick calls `changed` with the value.
QComboBox* select_control(const QString& id, const ChoicePairs& pairs, std::string_view current,
                          std::function<void(std::string)> changed, std::string_view style = "compact");

// The select wrapped in its labelled row, calling `setter`.
QWidget* window_select(const PanelEnv& env, const QString& label, const QString& id, const ChoicePairs& pairs,
                       std::string_view current, void (Document::*setter)(const std::string&));
QWidget* window_select_opt(const PanelEnv& env, const QString& label, const QString& id, const ChoicePairs& pairs,
                           std::string_view current, void (Document::*setter)(const std::optional<std::string>&));

// A slider block whose drag is one gesture of the window and whose changes
// call `setter` with the snapped value and the step of its id.
using SliderSetter = std::function<void(Window&, float value, double step)>;
QWidget* window_slider(const PanelEnv& env, const SliderSpec& spec, SliderSetter setter);
SliderSetter slider_setter(void (Document::*setter)(float, double));

// Sliders from 0 to `maximum` showing their value as a whole number, each
// labelled (also for assistive tools) and calling its setter.
struct WholeNumberSlider {
  const char* id;
  const char* label;
  double maximum;
  double value;
  void (Document::*setter)(float, double);
};
void add_whole_number_sliders(const PanelEnv& env, std::initializer_list<WholeNumberSlider> sliders,
                              std::vector<QWidget*>& sections);

// A number rounded half away from zero, as text.
QString whole_number(double value);
// The shortest decimal text that reads back as `value` ("2", "1.5").
std::string shortest_decimal(double value);

// The built-in panels; each returns the scaffold around its sections (or
// the empty-state block where its Part says so).
QWidget* render_audio_panel(const PanelEnv& env, bool keyboard_data);
QWidget* render_camera_panel(const PanelEnv& env, bool camera_recording);
QWidget* render_subtitle_panel(const PanelEnv& env, bool mic_audio);
QWidget* render_keyboard_panel(const PanelEnv& env, bool keyboard_data);
QWidget* render_first_frame_panel(const PanelEnv& env);
QWidget* render_zoom_panel(const PanelEnv& env, bool cursor_data);
QWidget* render_cursor_panel(const PanelEnv& env, bool cursor_data);
QWidget* render_background_panel(const PanelEnv& env);
QWidget* render_drawing_panel(const PanelEnv& env, const std::vector<model::DrawingSegment>& drawings);

}  // namespace marvokel::panels
