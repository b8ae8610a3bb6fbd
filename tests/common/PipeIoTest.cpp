#include "common/os/PipeIo.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "common/os/UniqueFd.h"
#include "common/os/WriteAll.h"

namespace marvokel::os {
namespace {

struct TestPipe {
  UniqueFd read_end, write_end;
  TestPipe() {
    int fds[2];
    EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    read_end.reset(fds[0]);
    write_end.reset(fds[1]);
  }
};

std::string drain(int fd) {
  std::string bytes;
  char buf[65536];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) bytes.append(buf, static_cast<std::size_t>(n));
  return bytes;
}

// Counted moves keep the bytes in order and leave the rest in the input,
// also when they are larger than either pipe holds at once.
TEST(PipeIo, SpliceMovesExactlyTheBytesAskedForInOrder) {
  TestPipe in, out;
  std::string sent(3 << 20, '\0');
  for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>(i * 7 + i / 4096);
  std::thread writer([&] { EXPECT_TRUE(write_all(in.write_end.get(), sent)); });
  std::string received;
  std::thread reader([&] { received = drain(out.read_end.get()); });
  const std::size_t first = 1234567, second = 100;
  EXPECT_TRUE(splice_exact(in.read_end.get(), out.write_end.get(), first));
  EXPECT_TRUE(splice_exact(in.read_end.get(), out.write_end.get(), second));
  out.write_end.reset();
  reader.join();
  EXPECT_EQ(received, sent.substr(0, first + second));
  std::string rest(sent.size() - first - second, '\0');
  std::size_t got = 0;
  while (got < rest.size()) {
    const ssize_t n = ::read(in.read_end.get(), rest.data() + got, rest.size() - got);
    ASSERT_GT(n, 0);
    got += static_cast<std::size_t>(n);
  }
  writer.join();
  EXPECT_EQ(rest, sent.substr(first + second));
}

TEST(PipeIo, SpliceReportsAnInputThatEndsAndAClosedOutputWithoutASignal) {
  // SIGPIPE's default action would end this test program.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  ASSERT_EQ(::sigaction(SIGPIPE, &dfl, nullptr), 0);
  {
    TestPipe in, out;
    ASSERT_TRUE(write_all(in.write_end.get(), "short"));
    in.write_end.reset();
    const auto moved = splice_exact(in.read_end.get(), out.write_end.get(), 10);
    ASSERT_FALSE(moved);
    EXPECT_TRUE(moved.error().input_ended);
    out.write_end.reset();
    EXPECT_EQ(drain(out.read_end.get()), "short");
  }
  {
    TestPipe in, out;
    ASSERT_TRUE(write_all(in.write_end.get(), "frame"));
    out.read_end.reset();
    const auto moved = splice_exact(in.read_end.get(), out.write_end.get(), 5);
    ASSERT_FALSE(moved);
    EXPECT_FALSE(moved.error().input_ended);
    EXPECT_EQ(moved.error().error, std::errc::broken_pipe);
    sigset_t pending;
    sigpending(&pending);
    EXPECT_FALSE(sigismember(&pending, SIGPIPE));
  }
}

TEST(PipeIo, APipeGrowsToWholePagesAndABadDescriptorIsRefused) {
  TestPipe pipe;
  const auto size = resize_pipe(pipe.write_end.get(), 100000);
  ASSERT_TRUE(size);
  EXPECT_GE(*size, 100000);
  EXPECT_EQ(*size % ::sysconf(_SC_PAGESIZE), 0);
  EXPECT_EQ(::fcntl(pipe.read_end.get(), F_GETPIPE_SZ), *size);
  EXPECT_FALSE(resize_pipe(-1, 100000));
}

}  // namespace
}  // namespace marvokel::os
