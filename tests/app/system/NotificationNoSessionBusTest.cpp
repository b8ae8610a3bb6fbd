#include "app/system/Notification.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "support/QtApp.h"
#include "support/StderrCapture.h"

namespace marvokel::notification {
namespace {

using namespace std::chrono_literals;

// A program of its own: the session bus connection is made once per process,
// so the address must point nowhere before anything touches it.
TEST(NotificationNoSessionBus, ProcessWideFunctionsReturnAtOnce) {
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/marvokel/session-bus", 1);
  test::qt_app();
  test::StderrCapture log;
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(post("Nobody", "listens"), std::nullopt);
  notify_static("Nobody", "listens");
  notify_upload();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  EXPECT_EQ(log.text(), "");
}

}  // namespace
}  // namespace marvokel::notification
