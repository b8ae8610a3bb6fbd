// Sidebar tab switching and the bookkeeping of its closing animation. These
// are view settings kept in state.json: saved, but never undone.
#include <QTimer>

#include "app/windows/video_editor/VideoEditorWindow.h"

namespace marvokel::video_editor {

void VideoEditorWindow::show_sidebar_tab(SidebarTab tab) {
  const bool was_open = document_->state().ui.sidebar_open;
  document_->change_outside_history(
      [&](model::VideoEditorState& s) {
        s.ui.sidebar_open = true;
        s.ui.sidebar_tab = std::string(tab.name());
      },
      true);
  if (!was_open) update_sidebar_closing();
  notify();
}

void VideoEditorWindow::open_sidebar_tab(int index) {
  if (const auto tab = SidebarTab::from_index(index)) show_sidebar_tab(*tab);
}

void VideoEditorWindow::toggle_sidebar() {
  document_->change_outside_history([](model::VideoEditorState& s) { s.ui.sidebar_open = !s.ui.sidebar_open; }, true);
  update_sidebar_closing();
  notify();
}

void VideoEditorWindow::update_sidebar_closing() {
  const std::uint64_t generation = ++sidebar_generation_;
  sidebar_closing_ = !document_->state().ui.sidebar_open;
  if (document_->state().ui.sidebar_open) return;
  // The panel stays drawn while the sidebar slides away; a reopening in
  // between makes this timer stale.
  QTimer::singleShot(sidebar_close_delay_, this, [this, generation] {
    if (generation != sidebar_generation_ || document_->state().ui.sidebar_open) return;
    sidebar_closing_ = false;
    notify();
  });
}

}  // namespace marvokel::video_editor
