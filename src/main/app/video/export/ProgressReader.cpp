#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>

#include "common/text/LineSplitter.h"
#include "common/text/Utf8.h"
#include "app/video/export/ExportJob.h"

namespace marvokel::video_export {

namespace {

constexpr std::size_t kReadBufferBytes = 8 * 1024;
// Progress lines are short; anything longer is not one of ours.
constexpr std::size_t kMaxLineBytes = 64 * 1024;

std::optional<double> parse_float(std::string_view text) {
  if (text.starts_with('+')) {
    text.remove_prefix(1);
    if (text.starts_with('-')) return std::nullopt;
  }
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// True to go on reading.
bool handle_line(std::string_view raw, const SecondsSender& send) {
  if (!text::is_valid_utf8(raw)) return true;
  const std::string_view line = text::trim_unicode_whitespace(raw);
  std::string_view rest;
  if (line.starts_with("out_time_us=")) rest = line.substr(12);
  else if (line.starts_with("out_time_ms=")) rest = line.substr(12);
  else return true;
  auto value = parse_float(rest);
  if (!value) return true;
  return send(*value / 1'000'000.0);
}

}  // namespace

std::expected<void, std::string> parse_progress_line(int fd, const SecondsSender& send) {
  text::LineSplitter splitter(kMaxLineBytes);
  char buffer[kReadBufferBytes];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(std::string(std::strerror(errno)));
    }
    if (n == 0) break;
    for (auto& line : splitter.feed(std::string_view(buffer, static_cast<std::size_t>(n))))
      if (line && !handle_line(*line, send)) return {};
  }
  if (auto last = splitter.finish(); last && *last) handle_line(**last, send);
  return {};
}

}  // namespace marvokel::video_export
