#include "app/system/Notification.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDBusConnection>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "support/FakeDBusServices.h"
#include "support/QtApp.h"
#include "support/QtWait.h"
#include "support/StderrCapture.h"

namespace marvokel::notification {
namespace {

using namespace std::chrono_literals;
using test::FakeNotificationServer;
using test::run_until;

TEST(NotificationIdentifier, IsNanosecondsSinceTheEpochOrZero) {
  using std::chrono::system_clock;
  struct Case {
    system_clock::time_point time;
    std::string identifier;
  };
  const Case cases[] = {
      {system_clock::time_point{}, "marvokel-0"},
      {system_clock::time_point{1'700'000'000'123'456'789ns}, "marvokel-1700000000123456789"},
      // Before the epoch cannot be expressed as a count since it.
      {system_clock::time_point{-5s}, "marvokel-0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(make_identifier(nanoseconds_since_epoch(c.time)), c.identifier);
  }
}

TEST(NotificationBody, TakesTheTextFormOfAnyValue) {
  EXPECT_EQ(text_form(std::string("plain")), "plain");
  EXPECT_EQ(text_form("literal"), "literal");
  EXPECT_EQ(text_form(std::runtime_error("Daemon stopped")), "Daemon stopped");
  EXPECT_EQ(text_form(std::make_error_code(std::errc::no_such_file_or_directory)),
            "No such file or directory");
  EXPECT_EQ(text_form(42), "42");
}

class NotificationServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::qt_app();
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "no test session bus";
    ASSERT_TRUE(server.registered()) << "fake notification server could not take its name";
  }

  static const FakeNotificationServer::Shown* find_shown(const FakeNotificationServer& server,
                                                         const QString& summary) {
    auto it = std::find_if(server.shown.begin(), server.shown.end(),
                           [&](const auto& shown) { return shown.summary == summary; });
    return it == server.shown.end() ? nullptr : &*it;
  }

  static bool was_closed(const FakeNotificationServer& server, uint id) {
    return std::find(server.closed.begin(), server.closed.end(), id) != server.closed.end();
  }

  FakeNotificationServer server;
};

TEST_F(NotificationServerTest, TitleAndBodyArriveAsPosted) {
  NotificationCenter center(QDBusConnection::sessionBus());
  std::optional<std::string> first = center.post("Screenshot saved", "Überall & <überall> \"ok\"");
  std::optional<std::string> second = center.post("Screenshot saved", "again");
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second) << "two posts in a row need different identifiers";
  EXPECT_THAT(*first, ::testing::StartsWith("marvokel-"));

  ASSERT_TRUE(run_until([&] { return server.shown.size() == 2; }));
  EXPECT_EQ(server.shown[0].app_name, "Marvokel");
  EXPECT_EQ(server.shown[0].summary, "Screenshot saved");
  EXPECT_EQ(server.shown[0].body, QString::fromUtf8("Überall & <überall> \"ok\""));
  EXPECT_EQ(server.shown[1].body, "again");
}

TEST_F(NotificationServerTest, OnlyAppAndUploadNotificationsAreTakenBack) {
  ASSERT_NE(center(), nullptr);
  center()->set_removal_delay(30ms);
  struct RestoreDelay {
    ~RestoreDelay() { center()->set_removal_delay(kAutoRemovalDelay); }
  } restore;
  // Posted first: had they a removal, it would come before the last one's.
  notify_static("Static", "stays");
  notify_video("Video", "stays");
  notify("Failed", std::runtime_error("stays too"));
  notify_owned(std::string("Owned"), 7);
  notify_app("App", std::string("goes"));
  notify_upload();

  ASSERT_TRUE(run_until([&] { return server.shown.size() == 6; }));
  const auto* app = find_shown(server, "App");
  const auto* upload = find_shown(server, "Image Uploaded");
  ASSERT_TRUE(app && upload);
  EXPECT_EQ(upload->body, "Link copied to clipboard");
  EXPECT_EQ(find_shown(server, "Failed")->body, "stays too");
  EXPECT_EQ(find_shown(server, "Owned")->body, "7");

  ASSERT_TRUE(run_until([&] { return was_closed(server, app->server_id) && was_closed(server, upload->server_id); }));
  for (const char* stays : {"Static", "Video", "Failed", "Owned"}) {
    EXPECT_FALSE(was_closed(server, find_shown(server, stays)->server_id)) << stays;
  }
}

TEST_F(NotificationServerTest, RemovalDueBeforeTheServerAnswersStillCloses) {
  // No delay: the removal comes before Notify's answer is back.
  NotificationCenter center(QDBusConnection::sessionBus(), 0ms);
  center.post_app("Quick", "gone");
  ASSERT_TRUE(run_until([&] { return server.shown.size() == 1 && server.closed.size() == 1; }));
  EXPECT_EQ(server.closed[0], server.shown[0].server_id);
}

TEST_F(NotificationServerTest, DroppedCenterCancelsItsRemovals) {
  auto center = std::make_unique<NotificationCenter>(QDBusConnection::sessionBus(), 50ms);
  center->post_app("Dropped", "with its center");
  ASSERT_TRUE(run_until([&] { return server.shown.size() == 1; }));
  center.reset();
  // A later notification from a fresh center is closed; the dropped one's
  // removal never fires into freed memory.
  NotificationCenter next(QDBusConnection::sessionBus(), 60ms);
  next.post_app("Next", "closed");
  ASSERT_TRUE(run_until([&] { return server.closed.size() == 1; }));
  EXPECT_EQ(server.closed[0], find_shown(server, "Next")->server_id);
}

TEST_F(NotificationServerTest, ServerErrorIsLoggedOnce) {
  server.fail_notify = true;
  test::StderrCapture log;
  NotificationCenter center(QDBusConnection::sessionBus());
  EXPECT_TRUE(center.post("Refused", "by the server"));
  ASSERT_TRUE(run_until([&] { return log.text().find('\n') != std::string::npos; }));
  EXPECT_EQ(log.text(), "[notification] failed to show notification\n");
}

TEST_F(NotificationServerTest, ProcessWideFunctionsPostOnTheSessionBus) {
  notify_static("From the UI thread", "body one");
  std::thread worker([] { notify("From a worker", std::string("body two")); });
  worker.join();
  ASSERT_TRUE(run_until([&] { return server.shown.size() == 2; }));
  EXPECT_EQ(find_shown(server, "From the UI thread")->body, "body one");
  EXPECT_EQ(find_shown(server, "From a worker")->body, "body two");
}

TEST(NotificationWithoutServer, NothingIsShownAndNothingLogged) {
  test::qt_app();
  ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "no test session bus";
  test::StderrCapture log;
  NotificationCenter center(QDBusConnection::sessionBus(), 0ms);
  EXPECT_TRUE(center.post("Nobody", "listens")) << "the bus is there, so an identifier comes back";
  // Answers come back in order on one connection: once the server that starts
  // now has shown and closed the next one, the first call's error is handled.
  FakeNotificationServer late;
  ASSERT_TRUE(late.registered());
  center.post_app("Someone", "listens");
  ASSERT_TRUE(run_until([&] { return late.closed.size() == 1; }));
  ASSERT_EQ(late.shown.size(), 1u);
  EXPECT_EQ(late.shown[0].summary, "Someone");
  EXPECT_EQ(log.text(), "");
}

TEST(NotificationWithoutBus, PostsNothingAndReturnsAtOnce) {
  test::qt_app();
  const QString name = "marvokel-no-bus";
  QDBusConnection no_bus = QDBusConnection::connectToBus("unix:path=/nonexistent/marvokel/bus", name);
  ASSERT_FALSE(no_bus.isConnected());
  test::StderrCapture log;
  auto start = std::chrono::steady_clock::now();
  {
    NotificationCenter center(no_bus, 0ms);
    EXPECT_EQ(center.post("Nobody", "listens"), std::nullopt);
    center.post_app("Image Uploaded", "Link copied to clipboard");
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  EXPECT_EQ(log.text(), "");
  QDBusConnection::disconnectFromBus(name);
}

}  // namespace
}  // namespace marvokel::notification
