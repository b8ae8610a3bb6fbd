#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <QPointer>
#include <QWidget>

#include "app/config/ShortcutsConfig.h"
#include "app/editor/toolbar/ToolTable.h"
#include "app/editor/window/EditorState.h"
#include "app/editor/annotations/StyleChange.h"
#include "app/editor/toolbar/ToolOptions.h"
#include "app/theme/Palette.h"

class QScrollArea;

namespace marvokel::theme {
class ThemeProvider;
}
namespace marvokel::color_picker {
class ColorPickerTrigger;
}

namespace marvokel::editor {

// The title bar's output actions, in their fixed order (the codes 0-6).
enum class TitleBarAction : std::uint8_t { CaptureAttach, Undo, Redo, Copy, Save, Upload, Pin };

// What the bar shows, copied from the editor's state at each render.
struct TitleBarInputs {
  EditorTool tool = EditorTool::Select;
  editor::StyleDefaults style{};
  config::EditorShortcuts shortcuts{};
  std::string upload_shortcut{};
  bool can_undo = false;
  bool can_redo = false;
  bool copied = false;
  bool copying = false;
  bool pinning = false;
  bool uploading = false;
  bool uploaded = false;
  bool capture_mode = false;
  bool operator==(const TitleBarInputs&) const = default;
};

using ActionCallback = std::function<void(TitleBarAction)>;

inline constexpr int kTitleBarHeight = 40;
inline constexpr int kTitleBarPadding = 8;
inline constexpr int kToolbarGap = 4;
// Window-manager decorations stay on, so no room is kept for window buttons.
inline constexpr int kTrafficLightInset = 0;

// The editor window's top strip (element id "editor-title-bar"): the option
// row of the current tool, the tool buttons and the output buttons. It never
// changes the document: each click calls the action callback with one
// TitleBarAction or the option callback with one StyleChange. UI thread; the
// provider must outlive the bar.
class TitleBar : public QWidget {
  Q_OBJECT

 public:
  TitleBar(const theme::ThemeProvider& provider, const theme::Palette& palette, toolbar::OptionCallback on_option,
           ActionCallback on_action, QWidget* parent = nullptr);
  ~TitleBar() override;

  // Rebuilds the controls from `inputs` (nothing to do when they equal the
  // last ones). Safe to call from inside one of the bar's own callbacks.
  void render(const TitleBarInputs& inputs);
  const TitleBarInputs& inputs() const { return inputs_; }
  // After an appearance change: the controls again in `palette` (nothing to
  // do when it is the one they have). The popovers' open flags stay.
  void set_palette(const theme::Palette& palette);

  // The popovers' open flags, kept across renders.
  const toolbar::PopoverFlags& popover_flags() const { return *flags_; }
  QScrollArea* cluster() const { return cluster_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QWidget* build_tool_row(QWidget* parent);
  QWidget* build_option_row(QWidget* parent);
  color_picker::ColorPickerTrigger* color_trigger(QWidget* parent);

  const theme::ThemeProvider& provider_;
  theme::Palette palette_;
  toolbar::OptionCallback on_option_;
  ActionCallback on_action_;
  std::shared_ptr<toolbar::PopoverFlags> flags_ = std::make_shared<toolbar::PopoverFlags>();
  TitleBarInputs inputs_;
  bool built_ = false;
  QScrollArea* cluster_;
  // Kept across renders while its palette stays, so an open colour picker
  // survives the changes it reports.
  QPointer<color_picker::ColorPickerTrigger> color_trigger_;
  bool color_trigger_highlight_ = false;
};

// "Pen (P)": the tool label with its configured key upper-cased, the label
// alone without one.
QString tool_tooltip(EditorTool tool, const config::EditorShortcuts& shortcuts);

}  // namespace marvokel::editor
