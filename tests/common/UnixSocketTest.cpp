#include "common/os/UnixSocket.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <string>

#include <gtest/gtest.h>

#include "common/os/WriteAll.h"
#include "support/TempTree.h"

namespace marvokel::os {
namespace {

namespace fs = std::filesystem;

TEST(UnixSocket, ListensPrivatelyInPlaceOfALeftOverFile) {
  test::TempTree dir;
  dir.add({"app.sock"});  // left behind by an ended process
  const auto path = dir / "app.sock";
  const mode_t old_umask = ::umask(022);
  auto listener = listen_private_unix_socket(path);
  const mode_t umask_after = ::umask(old_umask);
  ASSERT_TRUE(listener) << listener.error();
  EXPECT_TRUE(fs::is_socket(path));
  EXPECT_EQ(marvokel::test::file_mode(path), 0600u);
  EXPECT_EQ(umask_after, 022u) << "the process umask is restored";
}

TEST(UnixSocket, ConnectWriteAndReadToTheEnd) {
  test::TempTree dir;
  const auto path = dir / "app.sock";
  auto listener = listen_private_unix_socket(path);
  ASSERT_TRUE(listener) << listener.error();
  StopSignal stop;

  auto client = connect_unix_socket(path);
  ASSERT_TRUE(client) << client.error().message();
  ASSERT_TRUE(write_all(client->get(), "hello"));
  client->reset();

  auto connection = accept_connection(listener->get(), stop);
  ASSERT_TRUE(connection) << connection.error().message();
  auto text = read_up_to(connection->get(), 1024, stop);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, "hello");
}

TEST(UnixSocket, ReadStopsAtTheLimitWithoutWaitingForTheEnd) {
  test::TempTree dir;
  const auto path = dir / "app.sock";
  auto listener = listen_private_unix_socket(path);
  ASSERT_TRUE(listener);
  StopSignal stop;
  auto client = connect_unix_socket(path);
  ASSERT_TRUE(client);
  ASSERT_TRUE(write_all(client->get(), "0123456789"));  // client stays open

  auto connection = accept_connection(listener->get(), stop);
  ASSERT_TRUE(connection);
  auto text = read_up_to(connection->get(), 4, stop);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, "0123");
}

TEST(UnixSocket, StopEndsBlockedAcceptAndRead) {
  test::TempTree dir;
  const auto path = dir / "app.sock";
  auto listener = listen_private_unix_socket(path);
  ASSERT_TRUE(listener);

  StopSignal stop_accept;
  auto accepting = std::async(std::launch::async, [&] { return accept_connection(listener->get(), stop_accept); });
  stop_accept.request_stop();
  auto accepted = accepting.get();
  ASSERT_FALSE(accepted);
  EXPECT_EQ(accepted.error(), std::errc::operation_canceled);

  // A peer that connects and then says nothing must not hold the reader forever.
  auto silent = connect_unix_socket(path);
  ASSERT_TRUE(silent);
  StopSignal stop_read;
  auto connection = accept_connection(listener->get(), stop_read);
  ASSERT_TRUE(connection);
  auto reading = std::async(std::launch::async, [&] { return read_up_to(connection->get(), 100, stop_read); });
  stop_read.request_stop();
  auto read = reading.get();
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), std::errc::operation_canceled);
  EXPECT_TRUE(stop_read.stop_requested());
}

TEST(UnixSocket, ConnectFailsWithoutAListener) {
  test::TempTree dir;
  EXPECT_FALSE(connect_unix_socket(dir / "none.sock"));
  dir.add({"plain.sock"});
  EXPECT_FALSE(connect_unix_socket(dir / "plain.sock"));
  EXPECT_FALSE(connect_unix_socket(dir / std::string(200, 'x')));  // longer than a socket address holds
}

}  // namespace
}  // namespace marvokel::os
