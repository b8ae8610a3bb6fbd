#include "app/recording/ReplyTasks.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

#include <chrono>
#include <memory>
#include <optional>

#include <fmt/format.h>

#include "common/json/Json.h"
#include "common/protocol/ErrorCodes.h"

namespace marvokel::recording {
namespace {

ReplyResult from_outcome(daemon::ReplyOutcome outcome) {
  if (outcome) return std::move(*outcome);
  return std::unexpected(daemon::DaemonError::rpc(std::move(outcome.error())));
}

}  // namespace

void deliver(QPointer<QObject> guard, std::function<void()> apply) {
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [guard, apply = std::move(apply)] {
        if (guard) apply();
      },
      Qt::QueuedConnection);
}

Polled poll_once(daemon::PendingReply& pending) {
  auto received = pending.receiver.recv_until(std::chrono::steady_clock::now());
  if (received) return {PollState::replied, from_outcome(std::move(*received))};
  if (received.error() == thread::RecvError::closed) return {PollState::dropped, std::nullopt};
  return {PollState::nothing_yet, std::nullopt};
}

void await_on_pool(daemon::PendingReply pending, QObject* owner, std::function<void(ReplyResult)> apply) {
  auto shared = std::make_shared<daemon::PendingReply>(std::move(pending));
  run_job<ReplyResult>(
      owner, [shared] { return std::move(*shared).await_reply(); }, std::move(apply));
}

void round_trip(daemon::PendingReply pending, std::string dropped_message, QObject* owner,
                std::function<void(ReplyResult)> apply, ReplyWait wait) {
  auto shared = std::make_shared<daemon::PendingReply>(std::move(pending));
  QPointer<QObject> guard(owner);
  QThread* thread = QThread::create([shared, dropped_message = std::move(dropped_message), guard,
                                     apply = std::move(apply), wait]() mutable {
    const auto dropped = [&] {
      return ReplyResult(
          std::unexpected(daemon::DaemonError::rpc({protocol::error_code::kDaemonUnavailable, dropped_message})));
    };
    std::optional<ReplyResult> result;
    if (wait == ReplyWait::client_limit) {
      const std::string dropped_text = fmt::format("Request dropped: {}.{}", shared->module, shared->method);
      result = std::move(*shared).await_reply();
      // The client's word for a dropped entry becomes this flow's.
      if (!*result && !result->error().rpc_error() && result->error().text() == dropped_text) result = dropped();
    } else if (auto received = shared->receiver.recv()) {
      result = from_outcome(std::move(*received));
    } else {
      result = dropped();
    }
    auto boxed = std::make_shared<ReplyResult>(std::move(*result));
    deliver(guard, [boxed, apply = std::move(apply)] { apply(std::move(*boxed)); });
  });
  thread->setObjectName("recorder-reply");
  QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
  thread->start();
}

}  // namespace marvokel::recording
