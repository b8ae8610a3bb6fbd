#pragma once

#include <QCoreApplication>
#include <QFuture>

#include <type_traits>
#include <utility>

#include "app/util/JobPool.h"

namespace marvokel::preview {

// Runs `work` on the job pool and then `done(result)` on the UI thread,
// always from the event loop (never inside the call, even when the work
// finished at once), so a busy flag set by the caller is seen first.
// `done` finds its window and card again: either may be gone by then.
template <typename Work, typename Done>
void run_in_background(Work work, Done done) {
  using Result = std::invoke_result_t<Work>;
  util::run_job(std::move(work)).then([done = std::move(done)](Result result) {
    if (auto* app = QCoreApplication::instance())
      QMetaObject::invokeMethod(app, [done, result = std::move(result)] { done(result); }, Qt::QueuedConnection);
  });
}

}  // namespace marvokel::preview
