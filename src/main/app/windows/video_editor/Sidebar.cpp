// Sidebar tab switching and the bookkeeping of its closing animation. These
// are view settings kept in state.json: saved, but never undone.
#include <QTimer>

#include "app/windows/video_editor/VideoEditorWindow.h"

namespace marvokel::video_editor {

void VideoEditorWindow::show_sidebar_tab(SidebarTab tab) {
  if (!state_.ui.sidebar_open) {
    state_.ui.sidebar_open = true;
    update_sidebar_closing();
  }
  state_.ui.sidebar_tab = std::string(tab.name());
  bump_revision();
  notify();
}

void VideoEditorWindow::open_sidebar_tab(int index) {
  if (const auto tab = SidebarTab::from_index(index)) show_sidebar_tab(*tab);
}

void VideoEditorWindow::toggle_sidebar() {
  state_.ui.sidebar_open = !state_.ui.sidebar_open;
  update_sidebar_closing();
  bump_revision();
  notify();
}

void VideoEditorWindow::update_sidebar_closing() {
  const std::uint64_t generation = ++sidebar_generation_;
  sidebar_closing_ = !state_.ui.sidebar_open;
  if (state_.ui.sidebar_open) return;
  // The panel stays drawn while the sidebar slides away; a reopening in
  // between makes this timer stale.
  QTimer::singleShot(sidebar_close_delay_, this, [this, generation] {
    if (generation != sidebar_generation_ || state_.ui.sidebar_open) return;
    sidebar_closing_ = false;
    notify();
  });
}

}  // namespace marvokel::video_editor
