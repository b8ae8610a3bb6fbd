#pragma once

#include <QString>
#include <QWidget>

#include "app/theme/Palette.h"
#include "app/ui/confirmation/ConfirmationLayer.h"

namespace marvokel::confirmation {

inline constexpr int kWindowWidth = 480, kWindowHeight = 360;

// A small window of its own around one question, for when no app window is
// at hand: 480 x 360, centred on the primary screen, the palette's
// background and text, the "Geist" family, its layer always open with the
// question. Destroyed on close, which drops its copies of the reply: a
// window closed unanswered answers false.
class ConfirmationWindow : public QWidget {
  Q_OBJECT

 public:
  ConfirmationWindow(const QString& base_id, ConfirmationView view, const theme::Palette& palette,
                     const theme::ThemeProvider& provider);

  const QString& base_id() const { return base_id_; }
  ConfirmationLayer* layer() const { return layer_; }
  void render();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QString base_id_;
  ConfirmationView view_;
  ConfirmationLayer* layer_;
};

}  // namespace marvokel::confirmation
