#include "daemon/recording/TrackerInput.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace marvokel::daemon {
namespace {

class SystemTrackerClock final : public TrackerClock {
 public:
  TimePoint now() const override { return std::chrono::system_clock::now(); }
};

}  // namespace

const TrackerClock& systemTrackerClock() {
  static const SystemTrackerClock clock;
  return clock;
}

MainExecutor qtMainExecutor() {
  return [](std::function<void()> work) {
    if (QCoreApplication* app = QCoreApplication::instance()) {
      QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
    }
  };
}

}  // namespace marvokel::daemon
