#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <QPointer>

#include "app/capture/timer/CountdownPlacement.h"
#include "app/daemon/DaemonRecords.h"
#include "common/thread/SlotChannel.h"

class QObject;

namespace marvokel::daemon {
class DaemonClient;
}
namespace marvokel::theme {
struct Palette;
}

// The timer capture: after a timer selection the daemon's countdown control
// shows above it; when the countdown completes, the same area is captured as
// an ordinary screenshot. A cancel on the control, a daemon exit, the end of
// the overlay session or no answer in time capture nothing.
//
// Threads: the hand-over and every step between the jobs run on the UI
// thread; the show and hide requests and the wait for the countdown run on
// the background pool; the event listener runs on the daemon client's reader
// (or watchdog) thread and only sends into the countdown channel.
namespace marvokel::capture {

inline constexpr std::int32_t kCountdownSeconds = 5;
// How long the countdown may take before it counts as not completed.
inline constexpr std::chrono::milliseconds kCountdownLimit{10'000};

inline constexpr std::string_view kTimerFailedTitle = "Timer Capture Failed";
inline constexpr std::string_view kTimerBusyBody = "Another timer capture is still finishing";
inline constexpr std::string_view kTimerNotShownBody = "The countdown control could not be started";

// Countdown channel: true = the countdown completed, false = it will not.
// The first value wins; every sender gone without one also means false.
using CountdownSender = thread::SlotSender<bool>;
using CountdownReceiver = thread::SlotReceiver<bool>;

// What a daemon event means for the countdown: "timer-control:completed"
// true, "timer-control:cancel" and "system:exit" false, anything else none.
std::optional<bool> countdown_signal(std::string_view event);

struct CountdownColors {
  std::string color;       // the palette's accent
  std::string foreground;  // the palette's on-accent
  friend bool operator==(const CountdownColors&, const CountdownColors&) = default;
};
CountdownColors countdown_colors(const theme::Palette& palette);

// What the timer capture needs of the overlay session and the coordinator.
// Every port is called on the UI thread.
struct TimerPorts {
  // Whether the session number is still the overlay session's current one.
  std::function<bool(std::uint64_t)> session_current;
  // Keeps the sender as the session's pending completion (replacing one);
  // the end of the session sends false through it.
  std::function<void(CountdownSender)> store_pending_completion;
  // When the number is current: drops the pending completion, ends the
  // overlay session and answers true.
  std::function<bool(std::uint64_t)> finish_timer_session;
  std::function<void(std::string_view title, std::string_view body)> notify;
  // The countdown completed: the same area is captured as a screenshot.
  std::function<void()> capture;
  // Nothing is captured: the desktop-icon hold is given back.
  std::function<void()> give_back;
};

struct TimerStart {
  daemon::CaptureRect area;
  std::optional<std::uint64_t> session_number;
  std::optional<IntRect> visible_frame;
  CountdownColors colors;
  std::shared_ptr<daemon::DaemonClient> client;
  // The UI-thread object the task's continuations run in; they end with it.
  QPointer<QObject> context;
  std::chrono::milliseconds countdown_limit = kCountdownLimit;
};

// The hand-over of a timer selection. Refused (with "Another timer capture
// is still finishing" while its session is current) when a timer capture
// runs; dropped silently when the session moved on; otherwise the timer
// task starts. UI thread; returns at once.
void hand_over_timer(TimerStart start, TimerPorts ports);

}  // namespace marvokel::capture

namespace marvokel::capture::coordinator {

// Background job: shows the countdown control above the area. False (after
// "[timer] failed to show control: {}") when the daemon cannot be reached or
// refuses.
bool show_countdown(const daemon::CaptureRect& area, daemon::DaemonClient& client, const CountdownColors& colors,
                    const std::optional<IntRect>& visible_frame);
// Background job: hides the control while the daemon runs; a failure is
// only logged ("[timer] failed to hide control: {}").
void hide_countdown(daemon::DaemonClient& client);

}  // namespace marvokel::capture::coordinator
