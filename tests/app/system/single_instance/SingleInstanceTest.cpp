// The lock, the socket server, the second instance's command and the hand-over
// to the main thread, with real files and sockets in a private folder.
#include "app/system/single_instance/SingleInstance.h"

#include <poll.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <csignal>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <gtest/gtest.h>

#include "app/system/single_instance/CommandSending.h"
#include "common/files/FileIo.h"
#include "common/os/UnixSocket.h"
#include "common/process/ChildProcess.h"
#include "common/os/WriteAll.h"
#include "support/Collector.h"
#include "support/LoggedErrors.h"
#include "support/QtApp.h"
#include "support/QtWait.h"
#include "support/ScopedEnv.h"
#include "support/StderrCapture.h"
#include "support/TempTree.h"

namespace marvokel::single_instance {
namespace {

namespace fs = std::filesystem;
using test::Collector;
using test::TempTree;

std::string read_text(const fs::path& path) { return files::read_file(path).value_or("<unreadable>"); }

void write_text(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string own_pid_line() { return std::to_string(::getpid()) + "\n"; }

// Collects what the server queues, from the server's thread.
struct QueueProbe {
  Collector<InstanceCommand> received;
  explicit QueueProbe(CommandReceiver& receiver) {
    receiver.set_wakeup([this, &receiver] {
      while (auto command = receiver.try_pop()) received.add(std::move(*command));
    });
  }
};

TEST(InstanceLockTest, ALockFileNobodyHoldsIsTakenWhateverItSays) {
  TempTree dir;
  const auto path = dir / "marvokel-app.lock";
  // Contents that the old pid test called live (1 is always running; our own
  // pid too) as well as ones it called stale: none of them decides anything.
  const std::string contents[] = {"1",   "1\n", std::to_string(::getpid()), "0", "-5", "abc", "", "2147483648",
                                  "+7\n"};
  for (const auto& content : contents) {
    write_text(path, content);
    auto lock = acquire_lock(path);
    ASSERT_TRUE(lock) << content << ": " << lock.error().message;
    EXPECT_EQ(read_text(path), own_pid_line()) << content;
  }
}

TEST(InstanceLockTest, AHeldLockMeansAnotherInstanceAndItsFileIsLeftAlone) {
  TempTree dir;
  const auto path = dir / "config" / "marvokel-app.lock";  // the folder is made on the way
  auto first = acquire_lock(path);
  ASSERT_TRUE(first) << first.error().message;
  auto second = acquire_lock(path);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().reason, LockRefusal::held);
  EXPECT_EQ(read_text(path), own_pid_line());

  first->release();
  EXPECT_FALSE(fs::exists(path));
  EXPECT_TRUE(acquire_lock(path));
}

TEST(InstanceLockTest, AnotherProcessHoldsTheLockUntilItIsKilled) {
  TempTree dir;
  const auto path = dir / "marvokel-app.lock";
  // flock(1) takes the lock, says so, and keeps it while it waits for its command.
  auto holder = process::ChildProcess::spawn({.argv = {"/usr/bin/flock", "-x", "-o", path.string(), "/bin/sh", "-c",
                                                        "echo locked; exec cat"},
                                              .pipe_stdin = true,
                                              .pipe_stdout = true,
                                              .own_process_group = true});
  ASSERT_TRUE(holder) << holder.error();
  pollfd ready{holder->stdout_fd().get(), POLLIN, 0};
  ASSERT_EQ(::poll(&ready, 1, 10000), 1) << "flock did not take the lock";

  auto while_held = acquire_lock(path);
  ASSERT_FALSE(while_held);
  EXPECT_EQ(while_held.error().reason, LockRefusal::held);

  // A crash: the holder ends without releasing anything, its file stays.
  holder->kill_group(SIGKILL);
  holder->wait();
  ASSERT_TRUE(fs::exists(path));
  auto after = acquire_lock(path);
  ASSERT_TRUE(after) << after.error().message;
  EXPECT_EQ(read_text(path), own_pid_line());
}

TEST(InstanceLockTest, FailuresToTryTheLockAreErrors) {
  TempTree dir;
  dir.add({"file"});
  const fs::path cases[] = {dir / "file" / "marvokel-app.lock", "marvokel-app.lock"};
  for (const auto& path : cases) {
    auto lock = acquire_lock(path);
    ASSERT_FALSE(lock) << path;
    EXPECT_EQ(lock.error().reason, LockRefusal::error) << path;
    EXPECT_NE(lock.error().message, "") << path;
  }
}

class IpcServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto listener = open_socket(socket_);
    ASSERT_TRUE(listener) << listener.error();
    auto [sender, receiver] = make_command_queue();
    receiver_.emplace(std::move(receiver));
    probe_.emplace(*receiver_);
    auto server = IpcServer::start(std::move(*listener), std::move(sender));
    ASSERT_TRUE(server) << server.error();
    server_.emplace(std::move(*server));
  }

  void send_raw(const std::string& bytes) {
    auto connection = os::connect_unix_socket(socket_);
    ASSERT_TRUE(connection) << connection.error().message();
    ASSERT_TRUE(os::write_all(connection->get(), bytes));
  }

  std::vector<InstanceCommand> wait_for(std::size_t count) {
    probe_->received.waitFor([&](const auto& items) { return items.size() >= count; });
    return probe_->received.items();
  }

  TempTree dir_;
  fs::path socket_ = dir_ / kSocketFileName;
  std::optional<CommandReceiver> receiver_;
  std::optional<QueueProbe> probe_;
  std::optional<IpcServer> server_;
};

TEST_F(IpcServerTest, TheSocketIsPrivate) {
  struct stat st {};
  ASSERT_EQ(::stat(socket_.c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(IpcServerTest, ValidCommandsArriveInOrderAndInvalidOnesAreDropped) {
  const std::string exact_limit = [] {
    // {"OpenPaths":["/xxx..."]} of exactly the limit
    const std::string head = R"({"OpenPaths":["/)", tail = R"("]})";
    return head + std::string(kMaxCommandBytes - head.size() - tail.size(), 'x') + tail;
  }();
  ASSERT_EQ(exact_limit.size(), kMaxCommandBytes);
  const std::string over_limit = R"({"OpenPaths":["/)" + std::string(kMaxCommandBytes, 'y') + R"("]})";

  send_raw(R"("Activate")");
  send_raw("not json");
  send_raw("\"Activ\xff" "ate\"");
  send_raw(over_limit);  // cut at the limit, so no longer JSON
  send_raw(exact_limit);
  send_command_to(socket_, Intent{"record-area", "a"});

  const auto received = wait_for(3);
  ASSERT_EQ(received.size(), 3u);
  EXPECT_EQ(received[0], InstanceCommand(Activate{}));
  ASSERT_TRUE(std::holds_alternative<OpenPaths>(received[1]));
  EXPECT_EQ(std::get<OpenPaths>(received[1]).paths.at(0).size(), kMaxCommandBytes - 18);  // all but the JSON around it
  EXPECT_EQ(received[2], InstanceCommand(Intent{"record-area", "a"}));
}

TEST_F(IpcServerTest, ASilentPeerDoesNotKeepTheServerFromStopping) {
  auto silent = os::connect_unix_socket(socket_);
  ASSERT_TRUE(silent);
  // Joins the thread, which is blocked reading the silent peer.
  auto stopping = std::async(std::launch::async, [&] { server_.reset(); });
  EXPECT_EQ(stopping.wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

TEST_F(IpcServerTest, TheServerEndsAndClosesTheSocketOnceTheReceiverIsGone) {
  receiver_.reset();
  probe_.reset();
  send_command_to(socket_, Activate{});  // the push fails: the thread closes the socket and ends
  ASSERT_TRUE(test::run_until([&] { return !os::connect_unix_socket(socket_); }));
}

TEST(BuildCommand, SecondInstanceCommandLines) {
  TempTree dir;
  dir.add({"shot.png", "clip.MOV", "a b.png"});
  const auto shot = (dir / "shot.png").string();
  const auto clip = (dir / "clip.MOV").string();
  struct Case {
    std::vector<std::string> args;
    InstanceCommand command;
  };
  const Case cases[] = {
      {{"marvokel-app"}, Activate{}},
      {{"marvokel-app", "--intent"}, Activate{}},
      {{"marvokel-app", "--intent", "record-area", "a", "b"}, Intent{"record-area", "a"}},
      {{"marvokel-app", "--intent", "history"}, Intent{"history", std::nullopt}},
      {{"marvokel-app", "--intent", "Capture-Area", shot}, Intent{"Capture-Area", shot}},
      {{"marvokel-app", "--unknown", (dir / "missing.png").string(), shot}, OpenPaths{{shot}}},
      {{"marvokel-app", clip, "--x", shot}, OpenPaths{{clip, shot}}},
      {{"marvokel-app", "file://" + (dir / "a%20b.png").string(), "file://elsewhere/x.png"},
       OpenPaths{{(dir / "a b.png").string()}}},
      {{"marvokel-app", (dir / "missing.png").string()}, Activate{}},
      {{"marvokel-app", "--preview-window", "pin"}, Activate{}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(build_command(c.args), c.command) << ::testing::PrintToString(c.args);
  }
}

TEST(BuildCommand, RelativePathsAreMadeAbsoluteByTheSender) {
  TempTree dir;
  dir.add({"sub/shot.png", "sub/clip.mp4"});
  const fs::path old_cwd = fs::current_path();
  fs::current_path(dir.root());
  const auto open = build_command(std::vector<std::string>{"marvokel-app", "sub/shot.png", "./sub/clip.mp4"});
  const auto video = build_command(std::vector<std::string>{"marvokel-app", "--intent", "open-in-video-editor", "sub/clip.mp4"});
  const auto other = build_command(std::vector<std::string>{"marvokel-app", "--intent", "open-settings", "cloud"});
  fs::current_path(old_cwd);

  EXPECT_EQ(open, InstanceCommand(OpenPaths{{(dir / "sub/shot.png").string(), (dir / "./sub/clip.mp4").string()}}));
  EXPECT_EQ(video, InstanceCommand(Intent{"open-in-video-editor", (dir / "sub/clip.mp4").string()}));
  EXPECT_EQ(other, InstanceCommand(Intent{"open-settings", "cloud"}));
}

TEST(ClaimInstance, ASecondLaunchHandsItsCommandToTheFirstAndExitsZero) {
  TempTree dir;
  const auto config = dir / "config";
  const std::vector<std::string> first_args{"marvokel-app"};
  InstanceClaim first = claim_instance(first_args, config);
  ASSERT_TRUE(first.primary);
  EXPECT_TRUE(first.primary->guard.serving());
  QueueProbe probe(first.primary->commands);

  test::StderrCapture stderr_capture;
  const std::vector<std::string> second_args{"marvokel-app", "--intent", "record-area", "a", "b"};
  InstanceClaim second = claim_instance(second_args, config);
  EXPECT_FALSE(second.primary);
  EXPECT_EQ(second.exit_status, 0);
  EXPECT_EQ(stderr_capture.text(), std::string(kSecondInstanceMessage) + "\n");

  ASSERT_TRUE(probe.received.waitFor([](const auto& items) { return !items.empty(); }));
  EXPECT_EQ(encode_command(probe.received.items().at(0)), R"({"Intent":{"id":"record-area","extra":"a"}})");
}

TEST(ClaimInstance, ALockFileOfALiveUnrelatedProcessDoesNotStopTheStart) {
  TempTree dir;
  fs::create_directories(dir / "config");
  write_text(lock_path_in(dir / "config"), "1\n");  // init: alive, and not ours
  write_text(socket_path_in(dir / "config"), "");  // left over
  InstanceClaim claim = claim_instance(std::vector<std::string>{"marvokel-app"}, dir / "config");
  ASSERT_TRUE(claim.primary);
  EXPECT_TRUE(claim.primary->guard.serving());
  EXPECT_EQ(read_text(lock_path_in(dir / "config")), own_pid_line());
}

TEST(ClaimInstance, AConfigFolderThatCannotBeMadeIsAnErrorWithStatusOne) {
  test::AllowLoggedErrors expected_errors;
  TempTree dir;
  dir.add({"file"});
  test::StderrCapture stderr_capture;
  InstanceClaim claim = claim_instance(std::vector<std::string>{"marvokel-app"}, dir / "file" / "config");
  EXPECT_FALSE(claim.primary);
  EXPECT_EQ(claim.exit_status, 1);
  EXPECT_TRUE(stderr_capture.text().starts_with("[single-instance] cannot take the instance lock: "))
      << stderr_capture.text();
}

TEST(ClaimInstance, ReleasingRemovesSocketThenLockAndFreesTheInstance) {
  TempTree dir;
  InstanceClaim claim = claim_instance(std::vector<std::string>{"marvokel-app"}, dir.root());
  ASSERT_TRUE(claim.primary);
  ASSERT_TRUE(fs::exists(socket_path_in(dir.root())));
  claim.primary->guard.release();
  EXPECT_FALSE(fs::exists(socket_path_in(dir.root())));
  EXPECT_FALSE(fs::exists(lock_path_in(dir.root())));
  EXPECT_TRUE(claim_instance(std::vector<std::string>{"marvokel-app"}, dir.root()).primary);
}

TEST(ClaimInstance, SendCommandFindsTheSocketThroughTheConfigFolder) {
  TempTree dir;
  test::ScopedEnv config_dir("MARVOKEL_CONFIG_DIR", dir.root().string());
  InstanceClaim claim = claim_instance(std::vector<std::string>{"marvokel-app"}, dir.root());
  ASSERT_TRUE(claim.primary);
  QueueProbe probe(claim.primary->commands);
  send_command(OpenPaths{{"/x.png"}});
  ASSERT_TRUE(probe.received.waitFor([](const auto& items) { return !items.empty(); }));
  EXPECT_EQ(probe.received.items().at(0), InstanceCommand(OpenPaths{{"/x.png"}}));
}

TEST(CommandTask, CarriesCommandsOutOnTheMainThreadInQueueOrder) {
  test::qt_app();
  auto [sender, receiver] = make_command_queue();
  sender.push(Activate{});  // before the task starts: waits in the queue

  QObject context;
  std::vector<InstanceCommand> handled;
  bool on_main_thread = true;
  bool overlapped = false;
  bool busy = false;
  start_command_task(&context, std::move(receiver), [&, sender = sender](InstanceCommand command) {
    on_main_thread = on_main_thread && QThread::currentThread() == context.thread();
    overlapped = overlapped || busy;
    busy = true;
    if (handled.empty()) {
      // A command arriving while a modal dialog runs a nested event loop
      // must wait until this one is done.
      sender.push(Intent{"nested", std::nullopt});
      QCoreApplication::processEvents();
    }
    handled.push_back(std::move(command));
    busy = false;
  });
  ASSERT_TRUE(test::run_until([&] { return handled.size() == 2; }));

  std::thread producer([sender = sender] {
    sender.push(Intent{"history", std::nullopt});
    sender.push(OpenPaths{{"/a.png"}});
  });
  producer.join();
  ASSERT_TRUE(test::run_until([&] { return handled.size() == 4; }));

  const std::vector<InstanceCommand> expected{Activate{}, Intent{"nested", std::nullopt},
                                              Intent{"history", std::nullopt}, OpenPaths{{"/a.png"}}};
  EXPECT_EQ(handled, expected);
  EXPECT_TRUE(on_main_thread);
  EXPECT_FALSE(overlapped);
}

TEST(CommandTask, NothingRunsOnceTheContextIsGone) {
  test::qt_app();
  auto [sender, receiver] = make_command_queue();
  int handled = 0;
  {
    QObject context;
    start_command_task(&context, std::move(receiver), [&](InstanceCommand) { ++handled; });
  }
  EXPECT_FALSE(sender.push(Activate{})) << "the receiver went with the context";
  QCoreApplication::processEvents();
  EXPECT_EQ(handled, 0);
}

}  // namespace
}  // namespace marvokel::single_instance
