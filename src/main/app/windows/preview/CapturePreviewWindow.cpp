#include "app/windows/preview/CapturePreviewWindow.h"

#include <QEvent>
#include <QMenu>
#include <QTimer>
#include <QScreen>
#include <QToolTip>
#include <QWindow>

#include <algorithm>

#include <fmt/format.h>

#include "app/config/SettingsHandle.h"
#include "app/config/SettingsStore.h"
#include "app/state/AppContext.h"
#include "app/system/Notification.h"
#include "app/system/memory/IdleReclaim.h"
#include "app/system/native/NativeWindow.h"
#include "app/system/native/Screens.h"
#include "app/util/UiThread.h"
#include "app/windows/preview/BackgroundJob.h"
#include "app/windows/preview/LivePreview.h"
#include "app/windows/registry/WindowRegistry.h"

namespace marvokel::preview {
namespace {

constexpr auto kKind = registry::WindowKind::CapturePreview;
constexpr std::chrono::milliseconds kFrameInterval{16};

config::PreviewConfig preview_settings(const state::AppContext& app) {
  const auto settings = state::handles(app).settings;
  return settings ? settings->store()->snapshot().preview : config::PreviewConfig{};
}

}  // namespace

// ---- Opening ---------------------------------------------------------------

void CapturePreviewWindow::open(state::AppContext& app, const std::filesystem::path& path,
                                std::optional<thread::OneShotReceiver> completion) {
  const std::uint64_t id = next_card_id();
  PreviewCard card = screenshot_card(id, path, completion.has_value(), Clock::now());
  const Generation generation = card.generation;
  build_window(app, id, generation, std::move(card));
  if (auto* window = find_open()) {
    const PreviewCard* added = window->card(id);
    if (added && added->path == path) window->load_thumbnail(id);
  }
  watch_saving(id, std::move(completion), app);
}

void CapturePreviewWindow::build_window(state::AppContext& app, std::uint64_t id, const Generation& generation,
                                        PreviewCard card) {
  card.id = id;
  card.generation = generation;
  if (auto handle = registry::window_handle(kKind)) {
    if (auto* window = handle->view<CapturePreviewWindow>()) {
      if (window->add_card(std::move(card))) window->schedule_auto_dismiss(id);
      return;
    }
    registry::remove_window(kKind);
  }
  const bool recording = card.is_recording;
  auto* window = new CapturePreviewWindow(app, std::move(card));
  window->show();
  if (!window->windowHandle()) {
    delete window;
    notification::notify_static("Preview unavailable",
                                recording ? "The recording was saved, but its preview could not be opened."
                                          : "The screenshot was saved, but its preview could not be opened.");
    return;
  }
  native::set_layer_gravity(window, is_bottom(window->corner()));
  registry::register_window(kKind, window);
  window->arm_loaded_cards();
}

void CapturePreviewWindow::watch_saving(std::uint64_t id, std::optional<thread::OneShotReceiver> completion,
                                        state::AppContext&) {
  if (!completion || !find_open()) return;
  // The callback lives in the signal's shared state; this handle may go.
  completion->on_complete([id](thread::OneShotOutcome) {
    util::post_to_ui([id] {
      if (auto* window = find_open()) window->saving_done(id);
    });
  });
}

CapturePreviewWindow* CapturePreviewWindow::find_open() {
  auto handle = registry::window_handle(kKind);
  if (!handle) return nullptr;
  auto* window = handle->view<CapturePreviewWindow>();
  if (!window) registry::remove_window(kKind);
  return window;
}

WindowPlacement CapturePreviewWindow::place_window(state::AppContext& app, int count) {
  const auto settings = preview_settings(app);
  const auto displays = native::displays();
  return preview::place_window(displays, settings.display_id, parse_corner(settings.corner), count);
}

void CapturePreviewWindow::refresh_placement(state::AppContext&) {
  auto* window = find_open();
  if (!window) return;
  window->close_display_menu();
  window->window_hovered_ = false;
  QToolTip::hideText();
  window->reposition(window->shown_count());
  window->update();
}

CapturePreviewWindow::CapturePreviewWindow(state::AppContext& app, PreviewCard first)
    : QWidget(nullptr,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint),
      app_(app) {
  setAttribute(Qt::WA_DeleteOnClose);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_TranslucentBackground);
  native::shape_to_content(this);
  // Also above a focused full-screen window, which the capture was taken over.
  native::float_above_applications(this);
  setMouseTracking(true);
  setFocusPolicy(Qt::ClickFocus);
  setWindowTitle(QStringLiteral("Marvokel capture preview"));
  frame_timer_ = new QTimer(this);
  frame_timer_->setInterval(kFrameInterval);
  connect(frame_timer_, &QTimer::timeout, this, [this] {
    advance(Clock::now());
    update();
  });
  cards_.push_back(std::move(first));
  const auto placement = place_window(app_, 1);
  several_displays_ = native::displays().size() >= 2;
  setGeometry(placement.bounds.toRect());
  create();
  if (auto* handle = windowHandle()) {
    handle->installEventFilter(this);
    // Moved to another display or its scale changed: close the menu, redraw,
    // then place the window again once the change has settled.
    connect(handle, &QWindow::screenChanged, this, [this](QScreen*) {
      close_display_menu();
      update();
      QTimer::singleShot(0, this, [this] { refresh_placement(app_); });
    });
  }
  advance(Clock::now());
  request_frame();
}

CapturePreviewWindow::~CapturePreviewWindow() {
  for (auto& card : cards_) card.thumbnail_cancel.reset();
  if (auto handle = registry::window_handle(kKind); handle && handle->window() == this) registry::remove_window(kKind);
}

// ---- Cards -----------------------------------------------------------------

const PreviewCard* CapturePreviewWindow::card(std::uint64_t id) const {
  for (const auto& c : cards_)
    if (c.id == id) return &c;
  return nullptr;
}

PreviewCard* CapturePreviewWindow::find_card(std::uint64_t id) {
  for (auto& c : cards_)
    if (c.id == id) return &c;
  return nullptr;
}

int CapturePreviewWindow::live_count() const {
  return static_cast<int>(std::count_if(cards_.begin(), cards_.end(), [](const auto& c) { return c.live(); }));
}

PreviewCorner CapturePreviewWindow::corner() const { return parse_corner(preview_settings(app_).corner); }

bool CapturePreviewWindow::add_card(PreviewCard card) {
  if (live_count() > kMaxLiveCards - 1) {
    const auto oldest = std::find_if(cards_.begin(), cards_.end(), [](const auto& c) { return c.live(); });
    dismiss_card(oldest->id, false);
  }
  const bool loaded = !card.thumbnail_loading;
  cards_.push_back(std::move(card));
  reposition(shown_count());
  advance(Clock::now());
  request_frame();
  return loaded;
}

void CapturePreviewWindow::reposition(int count) {
  const auto placement = place_window(app_, count);
  several_displays_ = native::displays().size() >= 2;
  native::set_layer_gravity(this, is_bottom(corner()));
  const QRect bounds = placement.bounds.toRect();
  if (geometry() != bounds) {
    setGeometry(bounds);
    clamp_scroll();
    update();
  }
}

void CapturePreviewWindow::dismiss_card(std::uint64_t id, bool keep_emphasis) {
  const auto now = Clock::now();
  PreviewCard* target = find_card(id);
  if (!target || !target->live()) return;
  target->thumbnail_cancel.reset();
  target->playback.reset();  // its task ends at its next tick and lets the decoder go
  ++target->load_counter;
  target->thumbnail_loading = false;
  if (display_menu_open_for(id)) close_display_menu();
  const PreviewCorner at = corner();
  int j = 0;
  for (const auto& c : cards_) {
    if (c.id == id) break;
    if (c.live()) ++j;
  }
  if (!target->layout_y) target->layout_y = slot_top(slot_of(at, j));
  target->generation->fetch_add(1);
  target->leave_from = appear_value(now - target->created);
  target->phase = CardPhase::Leaving;
  target->leave_keep_emphasis = keep_emphasis;
  target->leave_emphasis = keep_emphasis ? target->emphasis : 0;
  target->leave_started = now;
  if (keep_emphasis) target->emphasis_tick.reset();
  advance(now);  // re-slots the remaining live cards and starts their slides
  request_frame();
  after_delay(std::chrono::duration_cast<std::chrono::milliseconds>(kLeaveDuration),
              [id](CapturePreviewWindow& window) { window.remove_card(id); });
}

void CapturePreviewWindow::remove_card(std::uint64_t id) {
  if (PreviewCard* gone = find_card(id)) {
    gone->thumbnail_cancel.reset();
    ++gone->load_counter;
    gone->thumbnail_loading = false;
  }
  std::erase_if(cards_, [id](const auto& c) { return c.id == id; });
  if (hovered_card_ == id) hovered_card_.reset();
  if (!cards_.empty()) {
    reposition(shown_count());
    update();
    return;
  }
  registry::remove_window(kKind);
  close();
}

void CapturePreviewWindow::saving_done(std::uint64_t id) {
  if (PreviewCard* c = find_card(id)) {
    c->saving = false;
    update();
  }
}

void CapturePreviewWindow::after_delay(std::chrono::milliseconds delay,
                                       std::function<void(CapturePreviewWindow&)> step) {
  // Tied to the window: when it closes meanwhile, the step never runs.
  QTimer::singleShot(delay, Qt::PreciseTimer, this, [this, step = std::move(step)] { step(*this); });
}

// ---- Pictures --------------------------------------------------------------

void CapturePreviewWindow::load_thumbnail(std::uint64_t id) {
  const PreviewCard* c = card(id);
  if (!c || !c->thumbnail_cancel) return;
  const auto path = c->path;
  const auto counter = c->load_counter;
  thumbnail_gate().acquire(c->thumbnail_cancel, [id, path, counter](std::shared_ptr<ThumbnailGate::Permit> permit) {
    auto* window = find_open();
    const PreviewCard* target = window ? window->card(id) : nullptr;
    if (!target || !target->live() || target->is_recording || target->path != path || !target->thumbnail_loading ||
        target->load_counter != counter)
      return;  // the permit goes back as it is dropped
    // The permit must go back on the UI thread: the UI step empties this slot,
    // whatever thread drops the last copy of the step afterwards.
    auto held = std::make_shared<std::shared_ptr<ThumbnailGate::Permit>>(std::move(permit));
    run_in_background(
        [path] {
          auto picture = load_card_picture(path);
          memory::trim_malloc_heap();
          return picture;
        },
        [id, counter, held](const std::optional<CardPicture>& picture) {
          if (auto* open = find_open()) open->set_card_picture(id, counter, picture);
          held->reset();
        });
  });
}

void CapturePreviewWindow::set_card_picture(std::uint64_t id, std::uint64_t load_counter,
                                            std::optional<CardPicture> picture) {
  PreviewCard* c = find_card(id);
  if (!c || !c->live() || c->is_recording || !c->thumbnail_loading || c->load_counter != load_counter) return;
  if (picture) {
    c->thumbnail = std::move(picture->picture);
    c->backdrop = std::move(picture->backdrop);
  } else {
    c->thumbnail.reset();
    c->backdrop.reset();
  }
  c->thumbnail_loading = false;
  c->thumbnail_cancel.reset();
  c->generation->fetch_add(1);
  update();
  schedule_auto_dismiss(id);
}

// ---- Auto-dismiss ----------------------------------------------------------

void CapturePreviewWindow::schedule_auto_dismiss(std::uint64_t id) {
  const auto settings = preview_settings(app_);
  if (!settings.auto_dismiss) return;
  const auto duration = auto_dismiss_duration(settings.auto_dismiss_seconds);
  if (!duration) return;
  PreviewCard* c = find_card(id);
  if (!c) return;
  const std::uint64_t generation = c->generation->fetch_add(1) + 1;
  start_timer_task(id, generation, *duration);
}

void CapturePreviewWindow::start_timer_task(std::uint64_t id, std::uint64_t generation,
                                            std::chrono::nanoseconds delay) {
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(delay);
  QTimer::singleShot(ms, Qt::PreciseTimer, this, [this, id, generation] {
    switch (auto_dismiss_check(id, generation)) {
      case DismissStep::Stop: return;
      case DismissStep::Wait: start_timer_task(id, generation, kAutoDismissRecheck); return;
      case DismissStep::Dismiss: dismiss_card(id, false); return;
    }
  });
}

DismissStep CapturePreviewWindow::auto_dismiss_check(std::uint64_t id, std::uint64_t timer_generation) {
  DismissView view;
  view.window_occluded = occluded();
  PreviewCard* c = find_card(id);
  view.card_found = c != nullptr;
  if (c) {
    view.generation_matches = c->generation->load() == timer_generation;
    view.keyboard_focus_in_key_window = keyboard_focus_ && isActiveWindow();
    view.waiting_on_card = c->thumbnail_loading || c->saving || c->transfer_busy || c->deleting || c->copying ||
                           c->done_since.has_value();
    view.display_menu_open = display_menu_open_for(id);
    view.hovered_in_window = c->hovered && window_hovered_;
    view.out_of_view = card_out_of_view(scrolling(), stack_anchor(scrolling(), c->layout_y, -scroll_, corner(),
                                                                  static_cast<int>(cards_.size())),
                                        content_size());
  }
  const DismissStep step = auto_dismiss_step(view);
  // Out of view: the card waits for a new timer until it scrolls back.
  if (c && view.generation_matches && !view.window_occluded && view.out_of_view) c->out_of_view = true;
  return step;
}

void CapturePreviewWindow::arm_loaded_cards() {
  std::vector<std::uint64_t> ready;
  for (const auto& c : cards_)
    if (c.live() && !c.thumbnail_loading) ready.push_back(c.id);
  for (auto id : ready) schedule_auto_dismiss(id);
}

void CapturePreviewWindow::track_visibility() {
  std::vector<std::uint64_t> restart;
  const bool scrolls = scrolling();
  const auto size = content_size();
  const auto at = corner();
  for (auto& c : cards_) {
    const bool hidden =
        card_out_of_view(scrolls, stack_anchor(scrolls, c.layout_y, -scroll_, at, static_cast<int>(cards_.size())), size);
    if (c.playback && c.playback->hidden != hidden) {
      c.playback->hidden = hidden;
      if (c.playback->waker) c.playback->waker->wake();
    }
    if (hidden == c.out_of_view) continue;
    c.out_of_view = hidden;
    if (hidden) {
      c.generation->fetch_add(1);
    } else if (!occluded() && !c.thumbnail_loading && c.live()) {
      restart.push_back(c.id);
    }
  }
  if (restart.empty()) return;
  QTimer::singleShot(0, this, [this, restart] {
    for (auto id : restart) schedule_auto_dismiss(id);
  });
}

bool CapturePreviewWindow::occluded() const {
  const QWindow* handle = windowHandle();
  return !isVisible() || !handle || !handle->isExposed();
}

bool CapturePreviewWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == windowHandle() && event->type() == QEvent::Expose) {
    // Deferred: the window's exposed state is updated after the event.
    QTimer::singleShot(0, this, [this] {
      const bool exposed = !occluded();
      if (exposed == last_exposed_) return;
      last_exposed_ = exposed;
      arm_loaded_cards();
      wake_playbacks();
      if (exposed) request_frame();
    });
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace marvokel::preview
