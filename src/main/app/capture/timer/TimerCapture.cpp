#include "app/capture/timer/TimerCapture.h"

#include <utility>

#include <QFuture>
#include <QObject>
#include <QTimer>

#include <fmt/format.h>

#include "app/util/JobPool.h"
#include "app/capture/timer/TimerFlag.h"
#include "app/daemon/AnalysisRequests.h"
#include "app/daemon/DaemonClient.h"
#include "app/theme/Palette.h"
#include "common/json/Json.h"
#include "common/log/Log.h"

namespace marvokel::capture {
namespace {

// One timer capture from the shown control to the follow-up. Lives in the
// continuations that hold it.
struct TimerTask {
  TimerStart start;
  TimerPorts ports;
  std::uint64_t session = 0;
  std::optional<daemon::DaemonSubscription> subscription;
  std::shared_ptr<CountdownReceiver> receiver;
};

void finish_countdown(const std::shared_ptr<TimerTask>& task, bool completed) {
  task->subscription.reset();
  auto client = task->start.client;
  util::run_job([client] { coordinator::hide_countdown(*client); })
      .then(task->start.context.data(), [task, completed] {
        clear_timer_capture();
        const bool current = task->ports.finish_timer_session(task->session);
        if (current && completed) {
          // On the next UI turn, as every hand-off to the coordinator.
          QTimer::singleShot(0, task->start.context.data(), [task] { task->ports.capture(); });
          return;
        }
        task->ports.give_back();
      });
}

void await_countdown(const std::shared_ptr<TimerTask>& task) {
  auto receiver = task->receiver;
  const auto limit = task->start.countdown_limit;
  util::run_job([receiver, limit] {
    auto value = receiver->recv_until(std::chrono::steady_clock::now() + limit);
    return value.has_value() && *value;
  }).then(task->start.context.data(), [task](bool completed) { finish_countdown(task, completed); });
}

void run_timer_capture(std::shared_ptr<TimerTask> task) {
  auto client = task->start.client;
  auto area = task->start.area;
  auto colors = task->start.colors;
  auto frame = task->start.visible_frame;
  util::run_job([client, area, colors, frame] { return coordinator::show_countdown(area, *client, colors, frame); })
      .then(task->start.context.data(), [task](bool shown) {
        if (shown) return await_countdown(task);
        task->subscription.reset();
        clear_timer_capture();
        if (task->ports.finish_timer_session(task->session)) task->ports.notify(kTimerFailedTitle, kTimerNotShownBody);
        task->ports.give_back();
      });
}

}  // namespace

std::optional<bool> countdown_signal(std::string_view event) {
  if (event == "timer-control:completed") return true;
  if (event == "timer-control:cancel" || event == "system:exit") return false;
  return std::nullopt;
}

CountdownColors countdown_colors(const theme::Palette& palette) {
  return {coordinator::color_hex(palette[theme::Palette::kAccent].to_rgba()),
          coordinator::color_hex(palette[theme::Palette::kOnAccent].to_rgba())};
}

void hand_over_timer(TimerStart start, TimerPorts ports) {
  if (!start.session_number || !start.context) {
    ports.give_back();
    return;
  }
  const std::uint64_t session = *start.session_number;
  if (!claim_timer_capture()) {
    if (ports.finish_timer_session(session)) ports.notify(kTimerFailedTitle, kTimerBusyBody);
    ports.give_back();
    return;
  }
  auto [sender, receiver] = thread::make_slot_channel<bool>();
  if (!ports.session_current(session)) {
    ports.give_back();
    clear_timer_capture();
    return;
  }
  ports.store_pending_completion(sender);

  auto task = std::make_shared<TimerTask>();
  task->subscription = start.client->subscribe([sender](const std::string& event, const json::Json&) {
    if (auto signal = countdown_signal(event)) sender.send(*signal);
  });
  task->receiver = std::make_shared<CountdownReceiver>(std::move(receiver));
  task->session = session;
  task->start = std::move(start);
  task->ports = std::move(ports);
  run_timer_capture(std::move(task));
}

}  // namespace marvokel::capture

namespace marvokel::capture::coordinator {

bool show_countdown(const daemon::CaptureRect& area, daemon::DaemonClient& client, const CountdownColors& colors,
                    const std::optional<IntRect>& visible_frame) {
  const CountdownPoint point = countdown_position(area, visible_frame);
  const daemon::TimerControlShow show{point.x, point.y, kCountdownSeconds, colors.color, colors.foreground};
  if (auto shown = daemon::show_timer_control(client, show); !shown) {
    client.diagnostic(log::Level::error, fmt::format("[timer] failed to show control: {}", shown.error().text()));
    return false;
  }
  return true;
}

void hide_countdown(daemon::DaemonClient& client) {
  if (auto hidden = daemon::hide_timer_control(client); !hidden)
    client.diagnostic(log::Level::error, fmt::format("[timer] failed to hide control: {}", hidden.error().text()));
}

}  // namespace marvokel::capture::coordinator
