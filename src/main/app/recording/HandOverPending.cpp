#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>

#include <cstdio>
#include <system_error>

#include <fmt/format.h>

#include "app/recording/HandOver.h"
#include "app/system/Notification.h"

namespace marvokel::recording {

void after_stop(state::AppContext&, const StoppedRecording& stopped) {
  if (!stopped.discard) {
    fmt::print(stderr, "[recording] the hand-over is not available in this build\n");
    return;
  }
  QThreadPool::globalInstance()->start([bundle = stopped.bundle] {
    std::error_code error;
    std::filesystem::remove_all(bundle, error);
    if (!error || error == std::errc::no_such_file_or_directory) return;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [body = fmt::format("Check the recording folder at {}. {}", bundle.string(), error.message())] {
          notification::notify("Recording could not be discarded", body);
        },
        Qt::QueuedConnection);
  });
}

}  // namespace marvokel::recording
