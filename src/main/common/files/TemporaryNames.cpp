#include "common/files/TemporaryNames.h"

#include <unistd.h>

#include <charconv>

namespace marvokel::files {

NameStamp NameCounter::next() { return {::getpid(), next_.fetch_add(1)}; }

std::optional<pid_t> name_pid(std::string_view digits) {
  if (digits.empty() || digits.front() < '0' || digits.front() > '9') return std::nullopt;
  pid_t pid = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
  if (ec != std::errc{} || end != digits.data() + digits.size() || pid <= 0) return std::nullopt;
  return pid;
}

}  // namespace marvokel::files
