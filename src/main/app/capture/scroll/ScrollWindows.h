#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include <QPointer>
#include <QRectF>
#include <QWidget>

#include "app/capture/scroll/ScrollCaptureUi.h"
#include "app/theme/Palette.h"

class QAbstractButton;

namespace marvokel::scroll {

struct ScrollWindowPlacement;

inline constexpr const char* kToggleAutoScrollId = "scroll-toggle-auto-scroll";
inline constexpr const char* kDoneId = "scroll-done";
inline constexpr const char* kCancelId = "scroll-cancel";
inline constexpr const char* kProgressId = "scroll-progress";
inline constexpr const char* kTooltipOwnerId = "scroll-native-tooltip";

// "Move cursor here to continue" over the capture area, only while
// auto-scroll waits for the pointer to come back.
class ScrollAreaPrompt : public QWidget {
  Q_OBJECT

 public:
  explicit ScrollAreaPrompt(ScrollCaptureUi* ui, QWidget* parent = nullptr);
  // Whether the content shows now.
  bool content_shown() const;
  // Shows the window cut to its content, or hides it while empty.
  void refresh();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPointer<ScrollCaptureUi> ui_;
  QWidget* content_;
};

// The 168 x 52 panel with start/stop auto-scroll, Done and Cancel.
class ScrollControlBar : public QWidget {
  Q_OBJECT

 public:
  ScrollControlBar(ScrollCaptureUi* ui, const theme::Palette& palette, QWidget* parent = nullptr);
  ScrollCaptureUi* model() const { return ui_; }
  // The tooltip text of a button now ("scroll-done", ...).
  QString tooltip_text(const char* id) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void refresh();
  void show_tooltip();

  QPointer<ScrollCaptureUi> ui_;
  theme::Palette palette_;
  std::array<QAbstractButton*, 3> buttons_{};
  std::optional<QString> hovered_;       // the id of the button under the pointer
  std::optional<QString> shown_tooltip_;  // the text last shown
};

// The stitched picture so far, beside the capture area.
class ScrollPreviewPanel : public QWidget {
  Q_OBJECT

 public:
  ScrollPreviewPanel(ScrollCaptureUi* ui, double preferred_top, double window_height, QWidget* parent = nullptr);
  // The box the preview is drawn in (window coordinates); none while empty.
  std::optional<QRectF> preview_box() const;
  // Shows the window cut to the preview box, or hides it while empty.
  void refresh();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPointer<ScrollCaptureUi> ui_;
  double preferred_top_;
  double window_height_;
};

// Without a compositing manager a translucent window shows black where it
// paints nothing, so the prompt and the preview are cut to what they draw
// and hidden while they draw nothing: the page under them stays visible.

// The three windows of one capture, in opening order. A window that failed
// to open is null.
struct ScrollWindowSet {
  QPointer<QWidget> preview;
  QPointer<QWidget> prompt;
  QPointer<QWidget> control_bar;
  // Their native window numbers when all three are open and the numbers are
  // positive and pairwise different.
  std::optional<std::vector<std::int64_t>> window_ids;
};

// Opens the windows on the display whose top-left corner is `display_origin`
// (global points), placed as given (display-relative).
ScrollWindowSet open_scroll_windows(ScrollCaptureUi* ui, const theme::Palette& palette,
                                    const ScrollWindowPlacement& placement, QPointF display_origin);

// Closes every open control bar, prompt and preview panel.
void close_scroll_windows();

// The Enter and Escape hot keys: Done or Cancel on every open control bar.
void finish_from_hotkey();
void cancel_from_hotkey();

}  // namespace marvokel::scroll
