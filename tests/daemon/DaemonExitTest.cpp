// The daemon's end: modules finish their files first, within a time limit.
#include "daemon/core/DaemonExit.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

#include <gtest/gtest.h>

#include "daemon/core/Router.h"
#include "support/RecordingLineWriter.h"

namespace marvokel::daemon {
namespace {

using namespace std::chrono_literals;

// A module that finishes when the test says so.
class SlowModule final : public Module {
 public:
  SlowModule(std::string_view name, LineWriter& out, std::vector<std::function<void()>>& pending)
      : Module(name, out), pending_(pending) {}
  void handle(const std::string&, const std::optional<protocol::Params>&, const std::string& id) override {
    respond(id);
  }
  void finishForExit(std::function<void()> done) override { pending_.push_back(std::move(done)); }

 private:
  std::vector<std::function<void()>>& pending_;
};

// What the process end saw: its status and when, from any thread.
struct Ending {
  std::mutex mutex;
  std::condition_variable changed;
  std::optional<int> status;
  int calls = 0;

  std::function<void(int)> exit() {
    return [this](int code) {
      std::lock_guard lock(mutex);
      status = code;
      ++calls;
      changed.notify_all();
    };
  }
  bool waitFor(std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, wait, [this] { return status.has_value(); });
  }
};

TEST(DaemonExitTest, TheProcessEndsOnceEveryModuleHasFinished) {
  test::RecordingLineWriter out;
  std::vector<std::function<void()>> pending;
  Ending ending;
  Router router(out, [] {});
  router.registerModule(std::make_unique<SlowModule>("slow-a", out, pending));
  router.registerModule(std::make_unique<SlowModule>("slow-b", out, pending));
  DaemonExit exit([&router](std::function<void()> done) { router.finishModules(std::move(done)); }, ending.exit(),
                  10s);

  EXPECT_FALSE(exit.begun());
  exit.begin();
  EXPECT_TRUE(exit.begun());
  exit.begin();  // a second way out changes nothing
  ASSERT_EQ(pending.size(), 2u) << "each module is asked once";
  pending[0]();
  EXPECT_FALSE(ending.status) << "one module is still writing";
  pending[1]();
  ASSERT_TRUE(ending.waitFor(1s));
  EXPECT_EQ(*ending.status, 0);
  EXPECT_EQ(ending.calls, 1);
}

TEST(DaemonExitTest, AModuleThatDoesNotFinishInTimeIsLeftBehind) {
  test::RecordingLineWriter out;
  std::vector<std::function<void()>> pending;
  Ending ending;
  Router router(out, [] {});
  router.registerModule(std::make_unique<SlowModule>("stuck", out, pending));
  DaemonExit exit([&router](std::function<void()> done) { router.finishModules(std::move(done)); }, ending.exit(),
                  200ms);
  const auto began = std::chrono::steady_clock::now();
  exit.begin();
  ASSERT_TRUE(ending.waitFor(5s)) << "the time limit ends the process";
  EXPECT_GE(std::chrono::steady_clock::now() - began, 200ms);
  EXPECT_EQ(*ending.status, 0);
  // A late finish does not end it a second time.
  pending[0]();
  EXPECT_EQ(ending.calls, 1);
}

TEST(DaemonExitTest, ModulesWithNothingToFinishEndTheProcessAtOnce) {
  test::RecordingLineWriter out;
  Ending ending;
  Router router(out, [] {});
  DaemonExit exit([&router](std::function<void()> done) { router.finishModules(std::move(done)); }, ending.exit(),
                  10s);
  exit.begin();
  EXPECT_EQ(ending.calls, 1) << "no module writes anything: the end is immediate";
}

}  // namespace
}  // namespace marvokel::daemon
