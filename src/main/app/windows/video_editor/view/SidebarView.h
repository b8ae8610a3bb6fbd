#pragma once

#include <QPointer>
#include <QWidget>

#include "app/theme/Palette.h"

class QVariantAnimation;
class QGraphicsOpacityEffect;
class QVBoxLayout;

namespace marvokel::video_editor {

// The sidebar column ("video-sidebar"): the active panel at the sidebar
// width, animated over 180 ms when it opens or closes. UI thread.
class SidebarView : public QWidget {
  Q_OBJECT

 public:
  // `handle` (the resize strip) goes on the left edge; the panel takes the
  // rest, sidebar width - 6.
  SidebarView(const theme::Palette& palette, QWidget* handle, QWidget* parent = nullptr);

  // Width and open state at each render; a new animation generation
  // (re)starts the animation from its beginning.
  void set_layout(int sidebar_width, unsigned generation, bool open);
  // Replaces the panel (the old one is deleted); null leaves it empty.
  void set_panel(QWidget* panel);
  QWidget* panel() const { return panel_; }
  bool animating() const;
  // Shortens the animation (tests).
  void set_animation_ms(int ms);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void apply(double eased_progress);

  theme::Palette palette_;
  QWidget* content_ = nullptr;
  QVBoxLayout* column_ = nullptr;
  QPointer<QWidget> panel_;
  QVariantAnimation* animation_ = nullptr;
  QGraphicsOpacityEffect* opacity_ = nullptr;
  int width_ = 0;
  unsigned generation_ = 0;
  bool open_ = true;
  bool first_ = true;
};

}  // namespace marvokel::video_editor
