#include "daemon/timer/TimerControlModule.h"

#include <algorithm>
#include <limits>

#include "common/protocol/ErrorCodes.h"
#include "daemon/core/RequestParams.h"
#include "daemon/panels/ThemeColor.h"

namespace marvokel::daemon {

namespace {

constexpr const char* kInvalidShow = "show requires position, duration, and theme colors";

// An hour: longer than any countdown anyone waits in front of.
constexpr std::int64_t kMaxCountdownSeconds = 3600;

int clampToInt(std::int64_t value) {
  return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                   std::numeric_limits<int>::max()));
}

// Runs `action` on the module while it still exists.
auto weakly(const std::shared_ptr<TimerControlModule*>& self, void (TimerControlModule::*action)()) {
  return [weak = std::weak_ptr<TimerControlModule*>(self), action] {
    if (const auto module = weak.lock()) ((*module)->*action)();
  };
}

}  // namespace

TimerControlModule::TimerControlModule(LineWriter& out, std::chrono::milliseconds tickInterval)
    : ContractModule(out), tick_(tickInterval), self_(std::make_shared<TimerControlModule*>(this)) {
  timer_.setTimerType(Qt::PreciseTimer);
  timer_.setInterval(tick_);
  QObject::connect(&timer_, &QTimer::timeout, &queueContext_, [this] { tick(); });
}

TimerControlModule::~TimerControlModule() {
  self_.reset();
  timer_.stop();
  if (panel_) {
    timerButton_->setOnCancel({});
    panel_->hide();
  }
}

void TimerControlModule::handleMethod(Method method, const std::optional<protocol::Params>& params,
                                      const std::string& requestId) {
  switch (method) {
    case Method::show:
      handleShow(params, requestId);
      return;
    case Method::hide:
      handleHide(requestId);
      return;
  }
}

void TimerControlModule::handleShow(const std::optional<protocol::Params>& params, const std::string& requestId) {
  RequestParams in(params);
  const auto field = RequestParams::Field{.required = true, .message = kInvalidShow};
  // Top-left panel coordinates; a fraction is cut off, as in the duration.
  const RequestParams::Integers coordinate{std::numeric_limits<std::int32_t>::min(),
                                           std::numeric_limits<std::int32_t>::max(), true};
  const auto x = in.integer("x", coordinate, field);
  const auto y = in.integer("y", coordinate, field);
  const auto duration = in.integer("duration", {0, kMaxCountdownSeconds, true}, field);
  const auto colour = [&](const char* key) -> std::optional<QColor> {
    const auto text = in.text(key, {}, field);
    const auto colour = text ? themeColor(*text) : std::nullopt;
    if (text && !colour) in.refuse(kInvalidShow);
    return colour;
  };
  const auto accent = colour("color");
  const auto foreground = colour("foregroundColor");
  if (!in.ok()) {
    respondError(requestId, protocol::error_code::kInvalidParams, *in.error());
    return;
  }
  const int seconds = *duration >= 2 ? clampToInt(*duration) : 1;
  QMetaObject::invokeMethod(
      &queueContext_,
      [this, requestId, x = clampToInt(*x), y = clampToInt(*y), seconds, accent = *accent,
       foreground = *foreground] {
        showPanel(x, y, seconds, accent, foreground);
        startCountdown(seconds);
        respond(requestId, json::Json{{"visible", true}});
      },
      Qt::QueuedConnection);
}

void TimerControlModule::handleHide(const std::string& requestId) {
  QMetaObject::invokeMethod(
      &queueContext_,
      [this, requestId] {
        timer_.stop();
        hidePanel();
        respond(requestId, json::Json{{"visible", false}});
      },
      Qt::QueuedConnection);
}

void TimerControlModule::showPanel(int x, int y, int seconds, const QColor& accentColor,
                                   const QColor& foregroundColor) {
  if (panel_) {
    panel_->setPosition(x, y);
    timerButton_->setRemainingSeconds(seconds);
    timerButton_->setTheme(accentColor, foregroundColor);
    panel_->raise();
    panel_->activateWindow();
    timerButton_->resetInteraction();
    return;
  }
  FloatingPanelConfig config;
  config.cornerRadius = TimerButton::kCornerRadius;
  config.hasShadow = true;
  config.escapeToClose = true;
  config.onEscape = weakly(self_, &TimerControlModule::cancelTimer);
  // X11 places windows in the wire's top-left space itself.
  panel_.reset(new FloatingPanel(QRect(x, y, TimerButton::kWidth, TimerButton::kHeight), std::move(config)));
  timerButton_ = new TimerButton(seconds, accentColor, foregroundColor);
  timerButton_->setOnCancel(weakly(self_, &TimerControlModule::cancelTimer));
  panel_->setThemedContentView(timerButton_);
  panel_->show();
  panel_->raise();
  // The panel takes the keyboard, so Escape reaches it.
  panel_->activateWindow();
  timerButton_->resetInteraction();
}

void TimerControlModule::startCountdown(int seconds) {
  timer_.stop();
  end_ = std::chrono::steady_clock::now() + seconds * tick_;
  // Started after `end_` is read, so the last tick never comes before it.
  timer_.start();
}

void TimerControlModule::tick() {
  const auto remaining = end_ - std::chrono::steady_clock::now();
  if (remaining > remaining.zero()) {
    if (timerButton_ != nullptr) {
      // Whole ticks rounded up: 2.3 left shows 3.
      const auto shown = (remaining + tick_ - std::chrono::nanoseconds(1)) / tick_;
      timerButton_->setRemainingSeconds(static_cast<int>(shown));
    }
    return;
  }
  timer_.stop();
  hidePanel();
  emit("completed");
}

void TimerControlModule::cancelTimer() {
  timer_.stop();
  hidePanel();
  emit("cancel");
}

void TimerControlModule::hidePanel() {
  if (!panel_) return;
  timerButton_->setOnCancel({});
  panel_->setWindowOpacity(0);
  panel_->hide();
  timerButton_ = nullptr;
  panel_.reset();
}

}  // namespace marvokel::daemon
