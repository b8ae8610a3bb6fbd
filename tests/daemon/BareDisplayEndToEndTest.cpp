// A display without a window manager: the daemon lists the root window's own children.
#include <signal.h>

#include <gtest/gtest.h>

#include "common/json/Json.h"
#include "support/DaemonProcess.h"
#include "support/ScopedEnv.h"
#include "support/TestDesktop.h"

namespace marvokel::test {
namespace {

using json::Json;

// An X server of our own, ended with SIGTERM so that it removes its lock file and socket.
class PrivateXServer {
 public:
  PrivateXServer()
      : xvfb_({"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", "800x600x24", "-nolisten", "tcp", "-noreset"}) {
    // It reports its display number on standard output once it listens.
    number_ = xvfb_.readLine(std::chrono::seconds(30));
  }
  ~PrivateXServer() {
    xvfb_.signal(SIGTERM);
    xvfb_.waitExit();
  }
  const std::optional<std::string>& number() const { return number_; }

 private:
  DaemonProcess xvfb_;
  std::optional<std::string> number_;
};

TEST(BareDisplayEndToEnd, WindowsAreListedFromTheRootWithoutAWindowManager) {
  PrivateXServer server;
  ASSERT_TRUE(server.number()) << "Xvfb did not start";
  ScopedEnv display("DISPLAY", ":" + *server.number());  // for the children started below

  TestWindows host({"200x100+10+20:Lower:112233", "120x80+40+50::445566", "40x40+300+300:Small:778899"},
                   TestWindows::Wait::untilMapped);
  DaemonProcess daemon;
  daemon.expectReady();
  daemon.write(R"({"id":"l","module":"window-selector","method":"list"})" "\n");
  const Json answer = daemon.readJson();
  const auto& ids = host.ids();
  const Json expected{{"windows",
                       {{{"windowId", ids[1]},
                         {"title", "MarvokelTestWindows"},
                         {"ownerName", "MarvokelTestWindows"},
                         {"ownerPid", host.pid()},
                         {"bounds", {{"x", 40}, {"y", 50}, {"width", 120}, {"height", 80}}}},
                        {{"windowId", ids[0]},
                         {"title", "Lower"},
                         {"ownerName", "MarvokelTestWindows"},
                         {"ownerPid", host.pid()},
                         {"bounds", {{"x", 10}, {"y", 20}, {"width", 200}, {"height", 100}}}}}}};
  EXPECT_EQ(answer["result"], expected) << answer.dump();
}

}  // namespace
}  // namespace marvokel::test
