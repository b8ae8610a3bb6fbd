#include "daemon/recording/CameraStopper.h"

#include <utility>

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

#include "common/log/Log.h"
#include "daemon/recording/CameraRecorder.h"

namespace marvokel::daemon {

CameraStopper::CameraStopper(std::shared_ptr<CameraRecorder> camera, std::chrono::milliseconds timeLimit)
    : camera_(std::move(camera)), timeLimit_(timeLimit) {}

CameraStopper::~CameraStopper() {
  alive_.reset();
  queue_.sync([] {});
}

void CameraStopper::stop(std::function<void(std::optional<std::string>)> done) {
  // Main thread only: whichever comes first, the camera's answer or the time
  // limit, is passed on.
  struct Answer {
    std::function<void(std::optional<std::string>)> done;
    void give(std::optional<std::string> path) {
      if (auto once = std::exchange(done, nullptr)) once(std::move(path));
    }
  };
  auto answer = std::make_shared<Answer>(Answer{std::move(done)});
  const std::weak_ptr<int> alive = alive_;

  busy_->store(true);
  queue_.async([camera = camera_, busy = busy_, answer, alive] {
    const std::optional<CameraRecordingFiles> files = camera->stop();
    std::optional<std::string> path = files ? files->videoPath : std::nullopt;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [answer, alive, path = std::move(path)] {
          if (alive.lock()) answer->give(path);
        },
        Qt::QueuedConnection);
    busy->store(false);
  });
  QTimer::singleShot(timeLimit_, QCoreApplication::instance(), [answer, alive, limit = timeLimit_] {
    if (!alive.lock() || !answer->done) return;
    log::warning("camera", "The camera movie was not finished within {} ms; it is left out",
                 static_cast<long long>(limit.count()));
    answer->give(std::nullopt);
  });
}

}  // namespace marvokel::daemon
