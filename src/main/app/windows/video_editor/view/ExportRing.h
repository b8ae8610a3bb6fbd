#pragma once

#include <QColor>
#include <QPointF>
#include <QWidget>

class QPainter;

#include "app/theme/Palette.h"

namespace marvokel::video_editor {

// A 16 px ring centred 8 px right and below `origin`, radius 7, stroked 2 px
// with round caps: the whole circle in `track`, then the fraction p of it in
// `progress`, clockwise from the top.
void paint_progress_ring(QPainter& painter, QPointF origin, const QColor& track, const QColor& progress, float p);

// The title bar's 16 px export indicator: the progress ring while exporting,
// the check badge after the export completed.
class ExportRing : public QWidget {
  Q_OBJECT

 public:
  explicit ExportRing(const theme::Palette& palette, QWidget* parent = nullptr);

  void set_state(bool exporting, float progress);
  bool exporting() const { return exporting_; }
  float progress() const { return progress_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  theme::Palette palette_;
  QWidget* check_ = nullptr;
  bool exporting_ = false;
  float progress_ = 0;
};

}  // namespace marvokel::video_editor
