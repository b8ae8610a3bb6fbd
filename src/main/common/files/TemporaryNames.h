#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string_view>

// What keeps the temporary names of one process apart from each other and
// from other processes': the process id and a counter. Each kind of name
// keeps its own counter (each starts at 0) and writes the two in its own
// format; cleanups that look for a dead writer read the id back with
// name_pid.
namespace marvokel::files {

struct NameStamp {
  pid_t pid = 0;
  std::uint64_t count = 0;
};

// Safe to share between threads: every call gets a count of its own.
class NameCounter {
 public:
  NameStamp next();

 private:
  std::atomic<std::uint64_t> next_{0};
};

// The process id written in decimal by a NameCounter's caller: all digits,
// above 0 and within pid_t; none for anything else.
std::optional<pid_t> name_pid(std::string_view digits);

}  // namespace marvokel::files
