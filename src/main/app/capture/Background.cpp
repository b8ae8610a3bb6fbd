#include "app/capture/Background.h"

#include "app/util/JobPool.h"

namespace marvokel::capture {

QThreadPool* background_pool() { return util::job_pool(); }

}  // namespace marvokel::capture
