#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <QObject>
#include <QPointer>

#include "app/daemon/DaemonClient.h"
#include "app/util/JobPool.h"
#include "common/json/Json.h"

// How the recording control waits for daemon replies without blocking the UI
// thread: the wait runs elsewhere, the outcome comes back through a queued
// call and is dropped when its owner is gone.
namespace marvokel::recording {

using ReplyResult = daemon::DaemonResult<json::Json>;

enum class PollState { replied, dropped, nothing_yet };
struct Polled {
  PollState state = PollState::nothing_yet;
  std::optional<ReplyResult> result;  // with `replied`
};
// Looks at the pending reply once, without waiting.
Polled poll_once(daemon::PendingReply& pending);

// Waits on the blocking pool, up to the client's reply limit.
void await_on_pool(daemon::PendingReply pending, QObject* owner, std::function<void(ReplyResult)> apply);

// How long a round trip waits: a stop may take as long as the movie takes
// to finish; a start that a live but silent daemon never answers ends at the
// client's reply limit instead of keeping the panel starting for good.
enum class ReplyWait : std::uint8_t { unlimited, client_limit };

// Waits on a "recorder-reply" thread; a dropped entry becomes the daemon
// error DAEMON_UNAVAILABLE with `dropped_message`, a reply not in by the
// client's limit (with `client_limit`) "Request timeout: {module}.{method}".
void round_trip(daemon::PendingReply pending, std::string dropped_message, QObject* owner,
                std::function<void(ReplyResult)> apply, ReplyWait wait = ReplyWait::unlimited);

// Runs `job` on the job pool and hands its result to `apply` on the UI
// thread, unless `owner` is gone by then.
template <typename R>
void run_job(QObject* owner, std::function<R()> job, std::function<void(R)> apply);

// Runs `apply` on the UI thread unless `owner` is gone.
void deliver(QPointer<QObject> owner, std::function<void()> apply);

}  // namespace marvokel::recording

namespace marvokel::recording {

template <typename R>
void run_job(QObject* owner, std::function<R()> job, std::function<void(R)> apply) {
  QPointer<QObject> guard(owner);
  util::job_pool()->start([guard, job = std::move(job), apply = std::move(apply)]() mutable {
    auto result = std::make_shared<R>(job());
    deliver(guard, [result, apply = std::move(apply)] { apply(std::move(*result)); });
  });
}

}  // namespace marvokel::recording
