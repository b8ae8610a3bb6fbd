#include "daemon/core/StdinReader.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/os/UniqueFd.h"

namespace marvokel::daemon {
namespace {

using Line = LineSplitter::Line;

TEST(LineSplitter, SplitsOnNewlineAcrossChunksAndDropsOneCarriageReturn) {
  LineSplitter s(kMaxRequestLineBytes);
  std::vector<Line> lines;
  for (std::string_view chunk : {"ab", "c\r\nde", "f\n\n", "g\r\r\nlast"}) {
    for (auto& l : s.feed(chunk)) lines.push_back(std::move(l));
  }
  EXPECT_EQ(lines, (std::vector<Line>{"abc", "def", "", "g\r"}));
  EXPECT_EQ(s.finish(), Line("last"));
  EXPECT_EQ(s.finish(), std::nullopt);
}

TEST(LineSplitter, AnOverlongLineBecomesOneUnreadableLineAndTheNextIsRead) {
  LineSplitter s(8);
  std::vector<Line> lines;
  for (std::string_view chunk : {"0123456", "789abc", "def\nok\n"}) {
    for (auto& l : s.feed(chunk)) lines.push_back(std::move(l));
  }
  EXPECT_EQ(lines, (std::vector<Line>{std::nullopt, "ok"}));
  s.feed("0123456789");
  EXPECT_EQ(s.finish(), std::optional<Line>(Line{}));
}

TEST(ClassifyLine, SkipsBlankLinesAndParsesTrimmedText) {
  using Kind = LineOutcome::Kind;
  struct Case {
    std::string line;
    Kind kind;
  };
  const Case cases[] = {
      {"", Kind::skip},
      {"   \t  ", Kind::skip},
      {"\xC2\xA0", Kind::skip},
      {"xyz", Kind::rejected},
      {R"({"id":5,"module":"system","method":"ping"})", Kind::rejected},
      {R"({"id":"a","module":"system"})", Kind::rejected},
      {R"({"id":"a","module":"system","method":"ping","params":[]})", Kind::rejected},
      {R"(   {"id":"a","module":"system","method":"ping"}   )", Kind::request},
      {"\t{\"id\":\"a\",\"module\":\"system\",\"method\":\"ping\"}\r", Kind::request},
      // Invalid UTF-8 inside a string is replaced, not fatal.
      {"{\"id\":\"a\xff\",\"module\":\"system\",\"method\":\"ping\"}", Kind::request},
  };
  for (const auto& c : cases) EXPECT_EQ(classifyLine(c.line).kind, c.kind) << c.line;
  EXPECT_EQ(classifyLine("{\"id\":\"a\xff\",\"module\":\"m\",\"method\":\"x\"}").request->id, "a\xEF\xBF\xBD");
}

TEST(StdinReader, DeliversOutcomesInOrderThenTheEnd) {
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  os::UniqueFd readEnd(fds[0]), writeEnd(fds[1]);

  std::vector<std::string> seen;  // touched only by the reader thread until joined
  {
    StdinReader reader(readEnd.get(), {
        .onRequest = [&](protocol::Request r) { seen.push_back("req:" + r.id); },
        .onRejected = [&] { seen.push_back("rejected"); },
        .onEnd = [&] { seen.push_back("end"); },
    });
    const std::string input =
        "{\"id\":\"1\",\"module\":\"system\",\"method\":\"ping\"}\n"
        "\n"
        "garbage\n"
        "{\"id\":\"4\",\"module\":\"system\"}\n"
        "{\"id\":\"2\",\"module\":\"system\",\"method\":\"ping\"}\r\n"
        "{\"id\":\"3\",\"module\":\"system\",\"method\":\"ping\"}";  // no final newline
    ASSERT_EQ(::write(writeEnd.get(), input.data(), input.size()), static_cast<ssize_t>(input.size()));
    writeEnd.reset();
  }  // joins: the input has ended
  EXPECT_EQ(seen, (std::vector<std::string>{"req:1", "rejected", "rejected", "req:2", "req:3", "end"}));
}

}  // namespace
}  // namespace marvokel::daemon
