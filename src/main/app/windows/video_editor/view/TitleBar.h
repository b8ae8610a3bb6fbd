#pragma once

#include <functional>

#include <QPointer>
#include <QString>
#include <QWidget>

#include "app/theme/Palette.h"

class QLabel;
class QHBoxLayout;

namespace marvokel::theme {
class ThemeProvider;
}
namespace marvokel::primitives {
class KitButton;
}

namespace marvokel::video_editor {


// What the video editor's title bar shows, taken from the window at each render.
struct TitleBarInputs {
  QString title;             // display name or "Untitled"
  bool has_project = false;  // shows the project info button
  bool export_indicator = false;
  bool exporting = false;
  float export_progress = 0;  // 0..1
  bool can_undo = false;
  bool can_redo = false;
  bool sidebar_open = true;
  bool operator==(const TitleBarInputs&) const = default;
};

// Every click goes to one of these; the bar changes nothing itself.
struct TitleBarActions {
  std::function<void(QWidget* trigger)> project_info;
  std::function<void(QWidget* trigger)> export_indicator;
  std::function<void()> undo, redo, reset, delete_video, toggle_sidebar;
  // The indicator's ring or check badge, made afresh when the export moves.
  std::function<QWidget*()> indicator_content;
};

// The 40 px top row: the drag region with the title, then the buttons.
// Window-manager decorations stay on, so the drag region only pads.
// UI thread; the provider must outlive the bar.
class VideoTitleBar : public QWidget {
  Q_OBJECT

 public:
  VideoTitleBar(const theme::ThemeProvider& provider, const theme::Palette& palette, TitleBarActions actions,
                QWidget* parent = nullptr);

  void refresh(const TitleBarInputs& inputs);
  const TitleBarInputs& inputs() const { return inputs_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  primitives::KitButton* add_button(const QString& id, const char* icon, const QString& tooltip,
                                    std::function<void()> action);

  const theme::ThemeProvider& provider_;
  theme::Palette palette_;
  TitleBarActions actions_;
  TitleBarInputs inputs_;
  bool first_ = true;
  QLabel* title_ = nullptr;
  QHBoxLayout* buttons_ = nullptr;
  primitives::KitButton* project_ = nullptr;
  primitives::KitButton* indicator_ = nullptr;
  primitives::KitButton* undo_ = nullptr;
  primitives::KitButton* redo_ = nullptr;
  primitives::KitButton* sidebar_open_ = nullptr;   // shown while open: closes it
  primitives::KitButton* sidebar_closed_ = nullptr;  // shown while closed: opens it
};

}  // namespace marvokel::video_editor
