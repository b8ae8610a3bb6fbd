#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace marvokel::text {

// Splits a byte stream into lines: "\n" ends a line, one "\r" before it is
// removed, a last line without "\n" counts at the end. A line longer than the
// limit is given as one unreadable line without being held in memory. Pure;
// no I/O.
class LineSplitter {
 public:
  explicit LineSplitter(std::size_t maxLineBytes) : maxLineBytes_(maxLineBytes) {}

  // A finished line, or nothing for a line that grew past the limit.
  using Line = std::optional<std::string>;

  std::vector<Line> feed(std::string_view bytes);
  // The unterminated rest at end of input, if any.
  std::optional<Line> finish();

 private:
  void take(std::string_view piece);

  std::size_t maxLineBytes_;
  std::string pending_;
  bool overflowed_ = false;
};

}  // namespace marvokel::text
