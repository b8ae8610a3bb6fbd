// The desktop's appearance changes reach the app through the settings
// portal's SettingChanged signal.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusError>

#include "app/system/native/PortalAppearanceWatcher.h"
#include "support/DaemonProcess.h"
#include "support/QtApp.h"
#include "support/QtWait.h"

namespace marvokel::native {
namespace {

TEST(PortalAppearanceWatcher, HandsOnEveryAnnouncedColorScheme) {
  test::qt_app();
  ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "tests need the session bus of scripts/test";
  std::vector<std::uint32_t> heard;
  PortalAppearanceWatcher watcher([&](std::uint32_t scheme) { heard.push_back(scheme); });
  ASSERT_TRUE(watcher.watching()) << QDBusConnection::sessionBus().lastError().message().toStdString();

  test::DaemonProcess portal({test::builtProgram("marvokel-fake-portal"), "--color-scheme", "0"});
  ASSERT_EQ(portal.readLine(), "ready");
  portal.write("changed 1\n");
  ASSERT_EQ(portal.readLine(), "sent");
  ASSERT_TRUE(test::run_until([&] { return heard.size() == 1; }));
  portal.write("changed 2\n");
  ASSERT_EQ(portal.readLine(), "sent");
  ASSERT_TRUE(test::run_until([&] { return heard.size() == 2; }));
  EXPECT_EQ(heard, (std::vector<std::uint32_t>{1, 2}));
  portal.closeStdin();
  portal.waitExit();
}

}  // namespace
}  // namespace marvokel::native
