#include "app/recording/ReplyTasks.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

#include <chrono>
#include <memory>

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

void post_to_ui(std::function<void()> work) {
  QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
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
                std::function<void(ReplyResult)> apply) {
  auto shared = std::make_shared<daemon::PendingReply>(std::move(pending));
  QPointer<QObject> guard(owner);
  QThread* thread = QThread::create([shared, dropped_message = std::move(dropped_message), guard,
                                     apply = std::move(apply)]() mutable {
    auto received = shared->receiver.recv();
    ReplyResult result = received ? from_outcome(std::move(*received))
                                  : ReplyResult(std::unexpected(daemon::DaemonError::rpc(
                                        {"DAEMON_UNAVAILABLE", std::move(dropped_message)})));
    auto boxed = std::make_shared<ReplyResult>(std::move(result));
    deliver(guard, [boxed, apply = std::move(apply)] { apply(std::move(*boxed)); });
  });
  thread->setObjectName("recorder-reply");
  QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
  thread->start();
}

}  // namespace marvokel::recording
