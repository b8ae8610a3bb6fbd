#include "daemon/platform/ToolkitSync.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include "platform/WindowStacking.h"

namespace marvokel::daemon::native {

void syncToolkitWindows() {
  auto* x11 = qGuiApp == nullptr ? nullptr : qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 != nullptr) platform::roundTrip(x11->connection());
}

}  // namespace marvokel::daemon::native
