#pragma once

#include <QAbstractButton>
#include <QColor>

// The on/off switch of the settings and devices rows: a rounded track with
// a knob, checked when on.
namespace marvokel::primitives {

class Switch : public QAbstractButton {
  Q_OBJECT

 public:
  Switch(const QColor& on_color, const QColor& off_color, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor on_color_;
  QColor off_color_;
};

}  // namespace marvokel::primitives
