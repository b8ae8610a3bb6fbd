#include "app/util/JobPool.h"

namespace marvokel::util {

QThreadPool* job_pool() {
  static QThreadPool* pool = [] {
    auto* created = new QThreadPool();
    created->setObjectName("job-pool");
    created->setMaxThreadCount(kJobPoolThreads);
    return created;
  }();
  return pool;
}

}  // namespace marvokel::util
