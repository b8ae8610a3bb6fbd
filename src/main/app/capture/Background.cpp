#include "app/capture/Background.h"

namespace marvokel::capture {

QThreadPool* background_pool() {
  static QThreadPool* pool = [] {
    auto* created = new QThreadPool();
    created->setMaxThreadCount(kCaptureJobThreads);
    return created;
  }();
  return pool;
}

}  // namespace marvokel::capture
