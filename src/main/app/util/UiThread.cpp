#include "app/util/UiThread.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace marvokel::util {

void post_to_ui(std::function<void()> work) {
  if (auto* app = QCoreApplication::instance()) QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

}  // namespace marvokel::util
