#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/protocol/WireRecords.h"
#include "common/text/LineSplitter.h"

namespace marvokel::daemon {

// A request line longer than this is answered as unparsable and skipped
// without holding it in memory.
inline constexpr std::size_t kMaxRequestLineBytes = 64u << 20;

using text::LineSplitter;

// What one input line asks for.
struct LineOutcome {
  enum class Kind { skip, request, rejected } kind;
  std::optional<protocol::Request> request;
};

// Decodes the line as UTF-8 (invalid bytes become U+FFFD), trims white space
// from both ends, skips what is left empty and parses the rest.
LineOutcome classifyLine(std::string_view rawLine);

// Reads request lines from a descriptor on a thread of its own and parses
// them there. The handlers run on the reader thread, in reading order; they
// hand the work on to the main thread themselves.
class StdinReader {
 public:
  struct Handlers {
    std::function<void(protocol::Request)> onRequest;
    std::function<void()> onRejected;  // a line that is no request
    std::function<void()> onEnd;  // once, after the last line
  };

  StdinReader(int fd, Handlers handlers);
  // Joins the thread: only once the input has ended (the process itself
  // leaves with _exit and never gets here while input is open).
  ~StdinReader();

  StdinReader(const StdinReader&) = delete;
  StdinReader& operator=(const StdinReader&) = delete;

 private:
  void run();
  void dispatch(const LineSplitter::Line& line);

  int fd_;
  Handlers handlers_;
  std::thread thread_;
};

}  // namespace marvokel::daemon
