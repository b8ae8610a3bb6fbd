#include "app/capture/scroll/ScrollCaptureSession.h"

#include <cmath>
#include <limits>

#include "app/capture/scroll/ScrollCaptureUi.h"
#include "app/capture/scroll/ScrollEventTranslation.h"
#include "app/capture/scroll/ScrollMailbox.h"
#include "app/capture/scroll/ScrollPlacement.h"
#include "app/capture/scroll/UiPoster.h"
#include "app/intents/DesktopIconHider.h"
#include "app/state/ActivityFlags.h"
#include "app/util/JobPool.h"
#include "common/json/Json.h"
#include "common/log/Log.h"
#include "common/protocol/DaemonContract.h"

namespace marvokel::scroll {

namespace {

using Contract = protocol::DaemonContract::ScrollCapture;

// Without a known display the windows are placed on a 1920 x 1080 one.
const QRectF kFallbackDisplay(0, 0, 1920, 1080);

}  // namespace

std::atomic<bool>& scroll_capture_active() { return capture::scroll_capture_running(); }

std::string_view speed_text(ScrollSpeed speed) {
  switch (speed) {
    case ScrollSpeed::Slow: return "slow";
    case ScrollSpeed::Fast: return "fast";
    case ScrollSpeed::Medium: break;
  }
  return "medium";
}

ScrollSpeed speed_from_setting(std::string_view text) {
  if (text == "slow") return ScrollSpeed::Slow;
  if (text == "fast") return ScrollSpeed::Fast;
  return ScrollSpeed::Medium;
}

std::int32_t max_height_from_setting(double value) {
  constexpr double kMax = std::numeric_limits<std::int32_t>::max();
  const double rounded = std::round(value);
  if (!(rounded >= 1)) return 1;
  if (rounded > kMax) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(rounded);
}

json::Json scroll_start_params(const daemon::CaptureRect& area, const ScrollStartParams& params) {
  json::Json out = daemon::capture_rect_json(area);
  out["autoScrollSpeed"] = std::string(speed_text(params.speed));
  out["maxHeight"] = params.max_height;
  out["nativeControls"] = false;
  out["boundaryOnly"] = true;
  return out;
}

ScrollStartOutcome request_scroll_start(const ScrollCaptureServices& services, const ScrollCaptureRequest& request,
                                        const ScrollStartParams& params) {
  ScrollStartOutcome outcome{false, services.destination_path(params.storage_folder, params.file_name)};
  auto not_started = [&] {
    scroll_capture_active().store(false);
    return outcome;
  };
  // Quitting: nothing to report.
  if (services.icons && services.icons->disabled()) return not_started();
  if (auto running = services.client->check_running(); !running) {
    log::error("scroll-capture", "start failed: {}", running.error().text());
    return not_started();
  }
  auto reply = services.client->request(Contract::module, protocol::DaemonContract::rawValue<Contract>(Contract::Method::start),
                                        scroll_start_params(request.area, params));
  if (!reply) {
    log::error("scroll-capture", "start failed: {}", reply.error().text());
    return not_started();
  }
  outcome.started = true;
  return outcome;
}

QPointer<ScrollCaptureSession> ScrollCaptureSession::start(ScrollCaptureServices services,
                                                           ScrollCaptureRequest request, ScrollStartParams params) {
  auto mailbox = std::make_shared<ScrollMailbox>();
  daemon::DaemonSubscription subscription = services.client->subscribe(
      [mailbox](const std::string& event, const json::Json& data) { handle_scroll_capture_event(*mailbox, event, data); });

  if (scroll_capture_active().exchange(true)) {
    if (services.close_owner_windows) services.close_owner_windows(request.session_number);
    request.icon_hold.reset();  // giving it back runs in the background
    services.notify(kScrollCaptureFailed, kCouldNotStart);
    mailbox->close();
    return nullptr;
  }
  QObject* parent = services.parent;
  auto* session = new ScrollCaptureSession(std::move(services), std::move(request), std::move(params),
                                           std::move(mailbox), std::move(subscription));
  session->setParent(parent);
  session->begin();
  return session;
}

ScrollCaptureSession::ScrollCaptureSession(ScrollCaptureServices services, ScrollCaptureRequest request,
                                           ScrollStartParams params, std::shared_ptr<ScrollMailbox> mailbox,
                                           daemon::DaemonSubscription subscription)
    : services_(std::move(services)),
      request_(std::move(request)),
      params_(std::move(params)),
      mailbox_(std::move(mailbox)),
      subscription_(std::move(subscription)),
      poster_(std::make_shared<UiPoster>(this)) {
  mailbox_->set_waker([poster = poster_, self = this] { poster->post([self] { self->turn(); }); });
}

ScrollCaptureSession::~ScrollCaptureSession() {
  poster_->close();
  mailbox_->close();
  delete ui_;
}

void ScrollCaptureSession::await_job(std::function<std::function<void()>()> job) {
  awaiting_ = true;
  util::job_pool()->start([job = std::move(job), poster = poster_, self = this] {
    auto then = job();
    poster->post([self, then = std::move(then)] {
      self->awaiting_ = false;
      if (then) then();
      self->turn();
    });
  });
}

void ScrollCaptureSession::begin() {
  await_job([services = services_, request = request_, params = params_, self = this]() -> std::function<void()> {
    auto outcome = request_scroll_start(services, request, params);
    return [self, outcome] { self->on_started(outcome.started, outcome.destination); };
  });
}

void ScrollCaptureSession::on_started(bool started, std::filesystem::path destination) {
  destination_ = std::move(destination);
  const bool closing = services_.icons && services_.icons->disabled();
  if (!started) {
    if (services_.close_owner_windows) services_.close_owner_windows(request_.session_number);
    request_.icon_hold.reset();
    if (!closing) services_.notify(kScrollCaptureFailed, kCouldNotStart);
    return release();
  }
  if (closing) {
    if (services_.close_owner_windows) services_.close_owner_windows(request_.session_number);
    await_job([client = services_.client, hold = std::move(request_.icon_hold), self = this]() mutable
              -> std::function<void()> {
      cancel_scroll_if_active(*client, scroll_capture_active(), std::move(hold));
      return [self] { self->release(); };
    });
    return;
  }
  open_windows();
  if (services_.set_hotkeys) services_.set_hotkeys(true);
  if (request_.icon_hold && services_.icons) icon_job_ = services_.icons->register_job();
  capturing_ = true;
}

void ScrollCaptureSession::open_windows() {
  ScrollDisplay display{kFallbackDisplay, kFallbackDisplay, std::nullopt};
  if (services_.display_for) {
    if (auto found = services_.display_for(request_.area)) display = *found;
  }
  const QRectF selection(request_.area.x, request_.area.y, request_.area.width, request_.area.height);
  const ScrollWindowPlacement placement = place_scroll_windows(selection, display.bounds, display.visible);

  ScrollCaptureUi::Options options;
  options.client = services_.client;
  options.action_sender = [mailbox = mailbox_](ScrollCaptureEvent event) { mailbox->send_event(std::move(event)); };
  options.preview_width = static_cast<float>(placement.preview.width());
  options.preview_max_height = static_cast<float>(placement.preview.height());
  options.notifier = services_.notify;
  ui_ = new ScrollCaptureUi(std::move(options));

  windows_ = open_scroll_windows(ui_, services_.palette, placement, display.bounds.topLeft());
  ui_->set_window_ids(windows_.window_ids);
  if (request_.session_number) ui_->add_window_ids(request_.excluded_window_ids);
}

void ScrollCaptureSession::turn() {
  while (capturing_ && !awaiting_ && !ending_) {
    // 1. After the result only a Cancel still counts.
    if (result_ && !cancelled_) {
      while (auto event = mailbox_->take_event()) {
        if (std::holds_alternative<Cancelled>(*event)) {
          cancelled_ = true;
          ui_->mark_cancelling();
        }
      }
    }
    // 2. The cancel goes out after the finish request (or its failure).
    if ((cancelled_ || failed_before_submit_) && !cancel_started_) {
      if (!(finishing_ && !submitted_ && !result_)) {
        cancel_started_ = true;
        spawn_cancel_worker(services_.client, mailbox_);
      }
    }
    // 3.
    const bool must_cancel = cancelled_ || failed_before_submit_;
    if ((result_ && (!must_cancel || cancel_outcome_)) || (cancel_outcome_ && !finishing_)) return end();
    // 4.
    if (auto event = mailbox_->take_event()) {
      handle(std::move(*event));
    } else if (auto message = mailbox_->take_worker()) {
      handle(std::move(*message));
    } else if (auto update = mailbox_->take_update()) {
      handle(std::move(*update));
    } else {
      return;
    }
  }
}

void ScrollCaptureSession::handle(ScrollCaptureEvent event) {
  std::visit(
      [this](auto&& e) {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, Done>) {
          on_done();
        } else if constexpr (std::is_same_v<T, Cancelled>) {
          on_cancelled();
        } else {
          services_.notify(kScrollCaptureStopped, e.message);
        }
      },
      event);
}

void ScrollCaptureSession::handle(ScrollCaptureUpdate update) {
  std::visit(
      [this](auto&& u) {
        using T = std::decay_t<decltype(u)>;
        if constexpr (std::is_same_v<T, FrameUpdate>) {
          ui_->offer_preview(std::move(u.preview));
        } else if constexpr (std::is_same_v<T, AutoScrollUpdate>) {
          ui_->set_auto_scrolling(u.scrolling);
        } else {
          ui_->set_cursor_outside(u.outside);
        }
      },
      update);
}

void ScrollCaptureSession::handle(ScrollWorkerMessage message) {
  std::visit(
      [this](auto&& m) {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, TempPath>) {
          temp_path_ = std::move(m.path);
        } else if constexpr (std::is_same_v<T, Submitted>) {
          submitted_ = true;
        } else if constexpr (std::is_same_v<T, Result>) {
          on_result(std::move(m));
        } else {
          cancel_outcome_ = std::move(m);
        }
      },
      message);
}

void ScrollCaptureSession::give_back_icons(std::function<void()> then) {
  if (icons_taken_ || !request_.icon_hold) {
    icons_taken_ = true;
    if (icon_job_) icon_job_->finish();
    icon_job_.reset();
    if (then) then();
    return;
  }
  icons_taken_ = true;
  await_job([hold = std::move(request_.icon_hold), job = std::move(icon_job_),
             then = std::move(then)]() mutable -> std::function<void()> {
    hold.reset();
    if (job) job->finish();
    return then;
  });
}

void ScrollCaptureSession::on_done() {
  if (finishing_ || cancelled_) return;
  finishing_ = true;
  ui_->mark_finishing();
  give_back_icons([this] { start_finish_worker(); });
}

void ScrollCaptureSession::start_finish_worker() {
  std::string error;
  if (!spawn_finish_worker(destination_, mailbox_, services_.client, services_.make_temp, error)) {
    mailbox_->send_worker(Result{daemon::DaemonError::message(error)});
  }
}

void ScrollCaptureSession::on_cancelled() {
  cancelled_ = true;
  ui_->mark_cancelling();
  give_back_icons({});
}

void ScrollCaptureSession::on_result(Result result) {
  const daemon::DaemonRpcError* rpc = result.error ? result.error->rpc_error() : nullptr;
  if (rpc && !cancelled_ && rpc->code == kStitchRetryable) {
    auto retry = [this] {
      finishing_ = false;
      submitted_ = false;
      ui_->mark_retry();
    };
    auto temp = std::exchange(temp_path_, std::nullopt);
    if (!temp) return retry();
    await_job([temp = *temp, retry]() -> std::function<void()> {
      std::error_code ec;
      const auto status = std::filesystem::symlink_status(temp, ec);
      if (!ec && std::filesystem::exists(status) && !std::filesystem::is_directory(status)) {
        std::filesystem::remove(temp, ec);
      }
      return retry;
    });
    return;
  }
  if (!submitted_) {
    failed_before_submit_ = true;
    ui_->mark_cancelling();
  }
  result_ = std::move(result);
}

void ScrollCaptureSession::end() {
  ending_ = true;
  subscription_.reset();
  scroll_capture_active().store(false);

  if (services_.set_hotkeys) services_.set_hotkeys(false);
  ui_->close();
  close_scroll_windows();
  if (services_.close_owner_windows) services_.close_owner_windows(request_.session_number);
  if (cancel_outcome_ && cancel_outcome_->error) {
    log::error("scroll-capture", "cancel failed: {}", *cancel_outcome_->error);
  }

  ScrollOutputInputs inputs;
  inputs.outcome_present = result_.has_value();
  if (result_) inputs.error = result_->error;
  inputs.destination = destination_;
  inputs.temp_path = temp_path_;
  inputs.discard = cancelled_;
  awaiting_ = true;
  util::job_pool()->start([inputs = std::move(inputs), inspect = services_.inspect, poster = poster_, self = this] {
    auto output = read_scroll_output(inputs, inspect);
    poster->post([self, output = std::move(output)]() mutable { self->deliver_output(std::move(output)); });
  });
}

void ScrollCaptureSession::deliver_output(ScrollOutput output) {
  if (!output) {
    services_.notify(kScrollCaptureFailed, output.error());
    return release();
  }
  if (!*output) return release();
  if (!services_.finish_screenshot) return release();
  services_.finish_screenshot(**output, [self = QPointer(this)] {
    if (self) self->release();
  });
}

void ScrollCaptureSession::release() {
  ending_ = true;
  capturing_ = false;
  subscription_.reset();
  if (icon_job_) icon_job_->finish();
  icon_job_.reset();
  request_.icon_hold.reset();
  mailbox_->close();
  Q_EMIT ended();
  deleteLater();
}

}  // namespace marvokel::scroll
