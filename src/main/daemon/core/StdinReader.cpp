#include "daemon/core/StdinReader.h"

#include <unistd.h>

#include <cerrno>

#include "common/text/Utf8.h"
#include "common/thread/ThreadName.h"

namespace marvokel::daemon {

LineOutcome classifyLine(std::string_view rawLine) {
  const std::string decoded = text::sanitize_utf8(rawLine);
  const std::string_view trimmed = text::trim_unicode_whitespace(decoded);
  if (trimmed.empty()) return {LineOutcome::Kind::skip, std::nullopt};
  auto request = protocol::parseRequest(trimmed);
  if (!request) return {LineOutcome::Kind::rejected, std::nullopt};
  return {LineOutcome::Kind::request, std::move(request)};
}

StdinReader::StdinReader(int fd, Handlers handlers) : fd_(fd), handlers_(std::move(handlers)) {
  thread_ = std::thread([this] { run(); });
}

StdinReader::~StdinReader() {
  if (thread_.joinable()) thread_.join();
}

void StdinReader::dispatch(const LineSplitter::Line& line) {
  if (!line) {
    handlers_.onRejected();
    return;
  }
  LineOutcome outcome = classifyLine(*line);
  switch (outcome.kind) {
    case LineOutcome::Kind::skip:
      break;
    case LineOutcome::Kind::rejected:
      handlers_.onRejected();
      break;
    case LineOutcome::Kind::request:
      handlers_.onRequest(std::move(*outcome.request));
      break;
  }
}

void StdinReader::run() {
  thread::set_current_name("daemon-stdin");
  LineSplitter splitter(kMaxRequestLineBytes);
  std::string buffer(64 * 1024, '\0');
  for (;;) {
    const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (const auto& line : splitter.feed(std::string_view(buffer.data(), static_cast<std::size_t>(n))))
      dispatch(line);
  }
  if (auto last = splitter.finish()) dispatch(*last);
  handlers_.onEnd();
}

}  // namespace marvokel::daemon
