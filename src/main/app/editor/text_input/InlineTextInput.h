#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QFont>
#include <QTextLayout>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/editor/text_input/InlineTextState.h"

namespace marvokel::editor {

// How the edited text annotation looks, from the editor window's state.
struct InlineTextStyle {
  QColor text_color{0, 0, 0};
  QColor border_color{0, 120, 255};
  QColor selection_color{0, 120, 255, 80};
  QString font_family;
  double font_size = 20;  // image pixels
  double zoom = 1;        // window points per image pixel
  double x = 0, y = 0;    // the annotation's position, image pixels
  double padding_x = 0, padding_y = 0, radius = 0;  // window points
  std::optional<QColor> background;
};

struct InlineTextCallbacks {
  std::function<void()> cancel;
  std::function<void()> commit;
  std::function<void(const QString&)> change;
};

// Caret metrics of a line shaped at font size fs (window points).
struct InlineTextMetrics {
  double font_size = 1;
  double caret_width = 1.5;
  double min_width = 12;
};
InlineTextMetrics inline_text_metrics(double font_size, double zoom);

// The caret's opacity t seconds into its one-second blink.
double caret_opacity(double t_seconds);

// The single-line editor shown over a text annotation while it is typed
// ("inline-text-editor"). It draws the state in the annotation's font, takes
// keyboard focus, handles keys, clicks, drags, clipboard shortcuts and input
// methods, and reports change, commit and cancel through its callbacks.
// UI thread only.
class InlineTextInput : public QWidget {
  Q_OBJECT

 public:
  explicit InlineTextInput(std::shared_ptr<InlineTextState> state, QWidget* parent = nullptr);

  void set_style(const InlineTextStyle& style);
  const InlineTextStyle& style() const { return style_; }
  void set_callbacks(InlineTextCallbacks callbacks) { callbacks_ = std::move(callbacks); }
  // Test seam: the clipboard defaults to the application's.
  void set_clipboard(InlineClipboard clipboard) { clipboard_ = std::move(clipboard); }

  InlineTextState& state() { return *state_; }
  std::shared_ptr<InlineTextState> shared_state() const { return state_; }

  // Where the widget goes relative to the image's top-left (window points):
  // the first glyph starts exactly at the annotation's position x zoom.
  QPointF offset_in_image() const;
  // The text area inside the border and padding, in widget coordinates.
  QRectF text_rect() const;
  double line_height() const { return line_height_; }
  double caret_width() const { return metrics_.caret_width; }
  // x of the caret before `index`, relative to the line origin.
  double x_for_index(std::size_t index) const;
  // The nearest index to x (relative to the line origin, negative taken as 0).
  std::size_t index_at(double x) const;

  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void relayout();
  void after_edit(bool changed);
  void press(QMouseEvent* event, int click_count);

  std::shared_ptr<InlineTextState> state_;
  InlineTextStyle style_;
  InlineTextCallbacks callbacks_;
  InlineClipboard clipboard_;
  InlineTextMetrics metrics_;
  QFont font_;
  QTextLayout layout_;
  double line_width_ = 0;
  double line_height_ = 1;
  std::uint64_t laid_out_version_ = ~std::uint64_t{0};
  std::uint64_t blink_version_ = ~std::uint64_t{0};
  QElapsedTimer blink_clock_;
  QTimer blink_timer_;
  QElapsedTimer last_double_click_;
};

}  // namespace marvokel::editor
