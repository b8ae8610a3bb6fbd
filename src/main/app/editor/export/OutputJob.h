#pragma once

#include <memory>
#include <type_traits>
#include <utility>

#include <QCoreApplication>
#include <QFuture>
#include <QObject>
#include <QPointer>

#include "app/util/JobPool.h"

// How the editor's output tasks run their heavy part: `work` on the job
// pool, then `done(result)` on the UI thread from the event loop, never
// inside the call. Nothing runs when `context` is gone by then: the task's
// later steps find the editor again themselves, as it may have closed.
namespace marvokel::window {

template <typename Work, typename Done>
void run_output_job(QObject* context, Work work, Done done) {
  using Result = std::invoke_result_t<Work>;
  QPointer<QObject> guard(context);
  auto shared_done = std::make_shared<Done>(std::move(done));
  util::run_job(std::move(work)).then([guard, shared_done](Result result) {
    // The application object outlives every window; the guard is read on
    // the UI thread only.
    QObject* target = QCoreApplication::instance();
    if (!target) return;
    auto shared_result = std::make_shared<Result>(std::move(result));
    QMetaObject::invokeMethod(
        target, [guard, shared_done, shared_result] {
          if (guard) (*shared_done)(std::move(*shared_result));
        },
        Qt::QueuedConnection);
  });
}

}  // namespace marvokel::window
