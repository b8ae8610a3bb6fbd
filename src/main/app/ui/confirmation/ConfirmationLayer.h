#pragma once

#include <optional>

#include <QString>
#include <QWidget>

#include "app/ui/confirmation/ConfirmationView.h"

class QLabel;

namespace marvokel::theme {
class ThemeProvider;
}

namespace marvokel::primitives {
class KitButton;
}

namespace marvokel::confirmation {

// The dialog layer a host window draws over its content, under the host's
// base id. The host passes its pending question (or none) at every render:
// with a question the layer shows open with it and keeps a copy (the dialog
// state "{base}-view"); without one it shows closed, or is an empty element
// when it never had a question. Cancel ("{base}-cancel"), a click on the
// backdrop or Escape reply false; the confirm button ("{base}-confirm")
// replies true. The provider must outlive the layer.
class ConfirmationLayer : public QWidget {
  Q_OBJECT

 public:
  ConfirmationLayer(QWidget* host, const QString& base_id, const theme::ThemeProvider& provider);

  void render(const std::optional<ConfirmationView>& pending);

  bool is_open() const { return open_; }
  // The last question shown here, if any.
  const std::optional<ConfirmationView>& last() const { return last_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void answer(bool confirmed);
  void fill(const ConfirmationView& view);

  std::optional<ConfirmationView> last_;
  bool open_ = false;
  QWidget* card_;
  QLabel* title_;
  QLabel* message_;
  primitives::KitButton* cancel_;
  primitives::KitButton* confirm_;
};

}  // namespace marvokel::confirmation
