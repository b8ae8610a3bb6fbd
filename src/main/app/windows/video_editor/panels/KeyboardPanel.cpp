// The keyboard tab: the on-screen display of the recorded key presses.
#include "app/ui/primitives/Button.h"
#include "app/windows/video_editor/VideoEditorWindow.h"
#include "app/windows/video_editor/panels/PanelKit.h"

namespace marvokel::panels {

QWidget* render_keyboard_panel(const PanelEnv& env, bool keyboard_data) {
  const std::string tab = "keyboard";
  if (!keyboard_data) {
    return panel_scaffold(tab, env.window.sidebar_scroll(),
                          {empty_state({"No keyboard data available for this video."}, env.palette)});
  }
  const model::KeyboardStyle& style = env.window.document().state().keyboard_style;
  std::vector<QWidget*> sections;
  sections.push_back(panel_header("Keyboard Overlay", "Display key presses during playback", env.palette));
  sections.push_back(window_switch(env, "Show Keys", "keyboard-visible", style.visible, &Document::set_keyboard_visible));
  if (style.visible) {
    static const ChoicePairs sizes = {{"small", "Small"}, {"medium", "Medium"}, {"large", "Large"}};
    sections.push_back(
        window_select(env, "Size", "keyboard-font-size", sizes, style.font_size, &Document::set_keyboard_font_size));
    sections.push_back(row_of({action_button(env, "keyboard-reset", "Reset to defaults", std::nullopt,
                                             [](Window& w) { w.document().reset_keyboard_style(); }, "muted")},
                              8));
  }
  return panel_scaffold(tab, env.window.sidebar_scroll(), std::move(sections));
}

}  // namespace marvokel::panels
