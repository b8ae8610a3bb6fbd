#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <thread>

#include "app/system/native/PortalAppearance.h"
#include "app/theme/Appearance.h"
#include "support/DaemonProcess.h"
#include "support/QtApp.h"

namespace marvokel::theme {
namespace {

const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");

bool portal_owned() { return QDBusConnection::sessionBus().interface()->isServiceRegistered(kPortal).value(); }

// Waits, up to a deadline, for the bus to show the portal name owned or not.
bool wait_for_owner(bool owned) {
  QElapsedTimer timer;
  timer.start();
  while (portal_owned() != owned) {
    if (timer.elapsed() > 5000) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// The fake settings portal on the test session bus, for the life of the object.
class FakePortal {
 public:
  explicit FakePortal(std::vector<std::string> args) : process_(with_program(std::move(args))) {
    const auto line = process_.readLine();
    EXPECT_EQ(line, "ready") << process_.stderrText(std::chrono::milliseconds(500));
  }
  ~FakePortal() {
    process_.closeStdin();
    process_.waitExit();
    EXPECT_TRUE(wait_for_owner(false)) << "the fake portal's name stayed on the bus";
  }

 private:
  static std::vector<std::string> with_program(std::vector<std::string> args) {
    args.insert(args.begin(), test::builtProgram("marvokel-fake-portal"));
    return args;
  }
  test::DaemonProcess process_;
};

class Appearance : public ::testing::Test {
 protected:
  void SetUp() override {
    test::qt_app();
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "tests need the session bus of scripts/test";
    ASSERT_TRUE(wait_for_owner(false)) << "another settings portal is on the test bus";
  }
};

TEST(ParseMode, OnlyExactLightAndDark) {
  struct Case {
    const char* text;
    std::uint8_t mode;
  } const cases[] = {{"light", 1}, {"dark", 2}, {"system", 0}, {"Light", 0}, {"DARK", 0}, {"", 0}, {" dark", 0}};
  for (const auto& c : cases) EXPECT_EQ(parse_mode(c.text), c.mode) << '"' << c.text << '"';
}

TEST_F(Appearance, WithoutAPortalTheSystemIsLight) {
  EXPECT_EQ(native::read_portal_color_scheme(), std::nullopt);
  EXPECT_EQ(system_is_dark(kFollowSystem), kLight);
  EXPECT_EQ(system_is_dark(kDark), kDark);
}

TEST_F(Appearance, FollowsThePortalsColorScheme) {
  struct Case {
    std::vector<std::string> portal;
    std::uint8_t mode;
    std::uint8_t resolved;
  } const cases[] = {
      {{"--color-scheme", "1"}, kFollowSystem, kDark},
      {{"--color-scheme", "2"}, kFollowSystem, kLight},
      {{"--color-scheme", "0"}, kFollowSystem, kLight},
      {{"--legacy", "1"}, kFollowSystem, kDark},  // a portal with only the older Read
      {{"--missing"}, kFollowSystem, kLight},
      {{"--color-scheme", "1"}, kLight, kLight},  // an explicit mode wins
      {{"--color-scheme", "2"}, kDark, kDark},
  };
  for (const auto& c : cases) {
    FakePortal portal(c.portal);
    EXPECT_EQ(system_is_dark(c.mode), c.resolved) << c.portal.front() << " mode " << int(c.mode);
  }
}

TEST_F(Appearance, ReadsTheRawValueThroughBothMethods) {
  {
    FakePortal portal({"--color-scheme", "2"});
    EXPECT_EQ(native::read_portal_color_scheme(), 2u);
  }
  {
    FakePortal portal({"--legacy", "1"});
    EXPECT_EQ(native::read_portal_color_scheme(), 1u);
  }
}

TEST_F(Appearance, APortalThatDoesNotAnswerCountsAsNoPortal) {
  FakePortal portal({"--silent"});
  QElapsedTimer timer;
  timer.start();
  EXPECT_EQ(native::read_portal_color_scheme(std::chrono::milliseconds(100)), std::nullopt);
  EXPECT_LT(timer.elapsed(), 2000) << "the read must give up at its time limit";
}

// What the read that does not block hands its callback, and how long the call
// itself took; nothing when no answer came by the deadline.
struct AsyncRead {
  std::optional<std::optional<std::uint32_t>> scheme;
  qint64 call_ms = 0;
};

AsyncRead read_without_blocking(QObject* receiver, std::chrono::milliseconds timeout) {
  AsyncRead read;
  QEventLoop loop;
  QElapsedTimer timer;
  timer.start();
  native::read_portal_color_scheme_async(
      receiver,
      [&](std::optional<std::uint32_t> scheme) {
        read.scheme = scheme;
        loop.quit();
      },
      timeout);
  read.call_ms = timer.elapsed();
  QTimer::singleShot(5000, &loop, &QEventLoop::quit);
  if (!read.scheme) loop.exec();
  return read;
}

TEST_F(Appearance, TheReadThatDoesNotBlockAnswersAsTheBlockingOneLater) {
  struct Case {
    std::vector<std::string> portal;
    std::optional<std::uint32_t> scheme;
  } const cases[] = {
      {{"--color-scheme", "1"}, 1u},
      {{"--legacy", "2"}, 2u},  // ReadOne unknown: Read is asked next
      {{"--missing"}, std::nullopt},
      {{"--silent"}, std::nullopt},  // no answer: nothing, once the limit passed
  };
  for (const auto& c : cases) {
    FakePortal portal(c.portal);
    QObject receiver;
    const auto read = read_without_blocking(&receiver, std::chrono::milliseconds(1500));
    ASSERT_TRUE(read.scheme.has_value()) << c.portal.front() << ": the callback never ran";
    EXPECT_EQ(*read.scheme, c.scheme) << c.portal.front();
    EXPECT_LT(read.call_ms, 750) << c.portal.front() << ": the call waited for the portal";
  }
  {
    // No portal on the bus at all.
    QObject receiver;
    const auto read = read_without_blocking(&receiver, std::chrono::milliseconds(1500));
    ASSERT_TRUE(read.scheme.has_value());
    EXPECT_EQ(*read.scheme, std::nullopt);
  }
}

TEST_F(Appearance, AReceiverGoneBeforeTheAnswerHearsNothing) {
  FakePortal portal({"--color-scheme", "1"});
  bool called = false;
  {
    QObject receiver;
    native::read_portal_color_scheme_async(&receiver, [&](std::optional<std::uint32_t>) { called = true; });
  }
  // The blocking read answers only after the portal handled the first call.
  EXPECT_EQ(native::read_portal_color_scheme(), 1u);
  QCoreApplication::processEvents();
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace marvokel::theme
