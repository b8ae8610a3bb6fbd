#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QPointF>
#include <QPointer>
#include <QWidget>

#include "app/history_store/HistoryStore.h"
#include "app/windows/preview/AutoDismiss.h"
#include "app/windows/preview/CardControls.h"
#include "app/windows/preview/PreviewCard.h"
#include "app/windows/preview/PreviewGeometry.h"
#include "app/windows/preview/PreviewPicture.h"
#include "common/thread/OneShot.h"

class QMenu;
class QMimeData;
class QTimer;

namespace marvokel::state {
struct AppContext;
}

namespace marvokel::preview {

class PlaybackTask;

// The card's auto-dismiss restarts this long after a copied video or a
// finished upload shows its done check.
inline constexpr std::chrono::milliseconds kDoneDismissDelay{800};

// The capture preview: one floating, frameless window in a corner of a
// display holding a column of cards, one per finished capture (at most four
// live ones). Registered as the window of kind CapturePreview; closes itself
// when its last card is gone. Everything here runs on the UI thread.
//
// Entry points for the rest of the app:
//   CapturePreviewWindow::open(app, path, completion)  a saved screenshot
//   CapturePreviewWindow::build_window + watch_saving  a recording card
//   CapturePreviewWindow::refresh_placement(app)      after a preview setting changed
// The toast (title, body) a delete from the preview ends with, if any, and
// whether the card leaves afterwards. A plain removal shows none.
std::optional<std::pair<std::string, std::string>> delete_toast(const history_store::HistoryDeleteOutcome& outcome,
                                                                 bool is_recording);
bool delete_sends_card_away(const history_store::HistoryDeleteOutcome& outcome);

class CapturePreviewWindow : public QWidget {
  Q_OBJECT

 public:
  // Shows the screenshot at `path` as a new card, opening the window when
  // none is open. `completion` is the receiving end of the capture's one-shot
  // completion signal while work on it is still under way: the card reads
  // "Saving capture…" until the signal fires or its sender is dropped.
  // Failures are reported as a toast; nothing is returned.
  static void open(state::AppContext& app, const std::filesystem::path& path,
                   std::optional<thread::OneShotReceiver> completion = std::nullopt);

  // Adds `card` to the open preview or opens the window with it.
  static void build_window(state::AppContext& app, std::uint64_t id, const Generation& generation, PreviewCard card);

  // Clears the card's saving state once `completion` fires or closes; does
  // nothing without a signal or without an open preview.
  static void watch_saving(std::uint64_t id, std::optional<thread::OneShotReceiver> completion,
                           state::AppContext& app);

  // Re-places the open preview after a preview setting changed.
  static void refresh_placement(state::AppContext& app);

  // The open preview, if any (a stale registry entry is dropped).
  static CapturePreviewWindow* find_open();

  // The bounds for `count` cards and the display they are on.
  static WindowPlacement place_window(state::AppContext& app, int count);

  CapturePreviewWindow(state::AppContext& app, PreviewCard first);
  ~CapturePreviewWindow() override;

  // Adds a card (pushing out the oldest of four live ones); true when its
  // auto-dismiss timer is to start now (its picture had already loaded).
  bool add_card(PreviewCard card);
  void reposition(int count);

  // Starts the card's leaving; it is removed kLeaveDuration later.
  void dismiss_card(std::uint64_t id, bool keep_emphasis);
  void remove_card(std::uint64_t id);

  // Auto-dismiss (see AutoDismiss.h for the rule).
  void schedule_auto_dismiss(std::uint64_t id);
  DismissStep auto_dismiss_check(std::uint64_t id, std::uint64_t timer_generation);
  void arm_loaded_cards();
  void track_visibility();

  // Starts the live preview of a live recording card that has none: its
  // recording plays silently, looping, while the card is in view and the
  // window shows on screen. A recording that cannot be opened keeps the film
  // icon; either way the card's countdown starts with its first picture.
  void start_live_preview(std::uint64_t id);

  // Card actions (the buttons of a card).
  void copy_image(std::uint64_t id, bool polish);
  void copy_video(std::uint64_t id);
  void cancel_export(std::uint64_t id);
  // Ends a running upload; the card is free again once its transfer stopped.
  void cancel_upload(std::uint64_t id);
  void delete_capture(std::uint64_t id);
  void edit_capture(std::uint64_t id);
  void show_in_folder(std::uint64_t id);
  void upload_capture(std::uint64_t id);
  // Runs the control with `control_id` of the card, as a press on it would.
  void press_control(std::uint64_t id, const std::string& control_id);

  // The display menu.
  void show_display_menu(std::uint64_t id);
  void choose_display(std::int64_t display_id);

  // What the window shows.
  const std::vector<PreviewCard>& cards() const { return cards_; }
  const PreviewCard* card(std::uint64_t id) const;
  bool occluded() const;
  bool window_hovered() const { return window_hovered_; }
  bool keyboard_focus() const { return keyboard_focus_; }
  // The control Tab has moved to, as (card id, control id).
  const std::optional<std::pair<std::uint64_t, std::string>>& focused_control() const { return focused_control_; }
  PreviewCorner corner() const;
  // The card's rectangle in window coordinates at the current layout; none
  // before its first layout.
  std::optional<QRectF> card_rect(std::uint64_t id) const;
  std::vector<CardControl> controls_of(const PreviewCard& card) const;
  // What a drag of the card carries: its file as one file URL.
  QMimeData* drag_data(std::uint64_t id) const;
  // Steps every animation to `now` (the frame clock does this per frame).
  void advance(Clock::time_point now);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  PreviewCard* find_card(std::uint64_t id);
  int live_count() const;
  int shown_count() const { return std::min<int>(static_cast<int>(cards_.size()), kMaxLiveCards); }
  void request_frame();
  void relayout(Clock::time_point now);
  bool update_emphasis(PreviewCard& card, Clock::time_point now);
  bool scrolling() const;
  QSizeF content_size() const;
  double shift() const;
  void clamp_scroll();
  void load_thumbnail(std::uint64_t id);
  void set_card_picture(std::uint64_t id, std::uint64_t load_counter, std::optional<CardPicture> picture);
  void play_recording(std::uint64_t id, const std::filesystem::path& video_path);
  void playback_wait_over(std::uint64_t id, PlaybackTask& task);
  void set_recording_picture(std::uint64_t id, std::optional<CardPicture> picture);
  void wake_playbacks();
  void saving_done(std::uint64_t id);
  void set_hovered_card(std::optional<std::uint64_t> id);
  std::optional<std::uint64_t> card_at(QPointF point) const;
  void start_timer_task(std::uint64_t id, std::uint64_t generation, std::chrono::nanoseconds delay);
  void after_delay(std::chrono::milliseconds delay, std::function<void(CapturePreviewWindow&)> step);
  void finish_transfer(std::uint64_t id, std::optional<std::string> error, bool cancelled, std::string_view failure_title);
  void start_drag(std::uint64_t id);
  bool display_menu_open_for(std::uint64_t id) const;
  void move_focus(bool backwards);
  void close_display_menu();

  state::AppContext& app_;
  std::vector<PreviewCard> cards_;
  std::optional<PreviewCorner> corner_cache_;
  QPointF scroll_;               // offset of the visible part of the column
  bool scroll_at_end_ = false;   // the offset sat at the far end at the last layout
  bool window_hovered_ = false;
  bool keyboard_focus_ = false;  // Tab turned keyboard navigation on; a mouse press turns it off
  bool focus_backwards_ = false;  // Shift was held at the last Tab
  std::optional<std::pair<std::uint64_t, std::string>> focused_control_;  // (card id, control id)
  bool last_exposed_ = false;
  bool several_displays_ = false;  // the display button shows; refreshed at each placement
  std::optional<std::uint64_t> hovered_card_;
  std::optional<std::uint64_t> menu_card_;  // the card whose display menu is open
  QPointer<QMenu> display_menu_;
  std::optional<std::string> hovered_control_;
  std::string shown_tooltip_;  // the text of the tip shown for it, empty for none
  std::optional<QPointF> press_point_;
  std::optional<std::uint64_t> press_card_;
  QTimer* frame_timer_ = nullptr;
};

}  // namespace marvokel::preview
