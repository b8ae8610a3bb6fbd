#include "daemon/core/Output.h"

#include <fcntl.h>
#include <unistd.h>

#include <limits>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "common/json/Json.h"
#include "common/os/UniqueFd.h"
#include "support/LoggedErrors.h"
#include "support/RecordingLineWriter.h"

namespace marvokel::daemon {
namespace {

using json::Json;

TEST(Output, AnUnencodableResultIsNotWrittenAtAll) {
  for (const double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity()}) {
    test::RecordingLineWriter out;
    sendResponse(protocol::successResponse("n", Json{{"nested", Json{{"x", bad}}}}), out);
    EXPECT_TRUE(out.lines().empty()) << bad;
  }
  // A finite result through the same call is written.
  test::RecordingLineWriter out;
  sendResponse(protocol::successResponse("n", Json{{"x", 1.5}}), out);
  EXPECT_EQ(out.single()["result"]["x"], 1.5);
}

TEST(Output, AnUnencodableEventIsDropped) {
  test::RecordingLineWriter out;
  test::AllowLoggedErrors unencodable;
  sendEvent(protocol::Event{"m:e", Json{{"v", std::numeric_limits<double>::infinity()}}}, out);
  EXPECT_TRUE(out.lines().empty());
}

// Two threads write through one descriptor writer at once, as the daemon's
// modules do on standard output; a third drains the pipe.
TEST(Output, LinesFromTwoThreadsNeverInterleave) {
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  os::UniqueFd readEnd(fds[0]), writeEnd(fds[1]);
  FdLineWriter writer(writeEnd.get());

  std::string received;
  std::thread drain([&] {
    char buf[65536];
    for (;;) {
      const ssize_t n = ::read(readEnd.get(), buf, sizeof buf);
      if (n <= 0) return;
      received.append(buf, static_cast<std::size_t>(n));
    }
  });

  constexpr int kEach = 10000;
  // A payload longer than the pipe's atomic write size, so interleaving would show.
  const std::string filler(5000, 'x');
  auto emitter = [&](const char* name) {
    for (int i = 0; i < kEach; ++i)
      sendEvent(protocol::Event{name, Json{{"i", i}, {"path", "/tmp/" + filler}}}, writer);
  };
  std::thread a(emitter, "a:tick"), b(emitter, "b:tick");
  a.join();
  b.join();
  writeEnd.reset();
  drain.join();

  int countA = 0, countB = 0, nextA = 0, nextB = 0;
  std::size_t start = 0;
  while (start < received.size()) {
    const std::size_t nl = received.find('\n', start);
    ASSERT_NE(nl, std::string::npos);
    auto parsed = json::parse_strict(std::string_view(received).substr(start, nl - start));
    ASSERT_TRUE(parsed) << parsed.error();
    const int i = (*parsed)["data"]["i"].get<int>();
    // Each thread's own lines stay in the order written.
    if ((*parsed)["event"] == "a:tick") {
      EXPECT_EQ(i, nextA++);
      ++countA;
    } else {
      EXPECT_EQ(i, nextB++);
      ++countB;
    }
    start = nl + 1;
  }
  EXPECT_EQ(countA, kEach);
  EXPECT_EQ(countB, kEach);
}

}  // namespace
}  // namespace marvokel::daemon
