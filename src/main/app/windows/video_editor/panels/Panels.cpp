#include "app/windows/video_editor/panels/Panels.h"

#include <cstdio>

#include "app/state/AppContext.h"
#include "app/theme/Theme.h"

namespace marvokel::panels {

QWidget* unavailable_panel(std::size_t tab_index, SharedScroll scroll, const theme::Palette& palette) {
  const std::size_t index = tab_index < std::size(kTabNames) ? tab_index : 0;
  return panel_scaffold(kTabNames[index], std::move(scroll), {empty_state({kPanelNotAvailable}, palette)});
}

QWidget* render_active_panel(video_editor::VideoEditorWindow&, const PanelInputs& inputs, state::AppContext& context) {
  std::fputs("[video-editor] the export panel is not available in this build\n", stderr);
  return unavailable_panel(inputs.tab_index, std::make_shared<ScrollHandle>(), theme::current_palette(context.theme));
}

}  // namespace marvokel::panels
