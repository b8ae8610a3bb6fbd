#include "common/text/LineSplitter.h"

namespace marvokel::text {

std::vector<LineSplitter::Line> LineSplitter::feed(std::string_view bytes) {
  std::vector<Line> out;
  while (!bytes.empty()) {
    const auto nl = bytes.find('\n');
    if (nl == std::string_view::npos) {
      take(bytes);
      break;
    }
    take(bytes.substr(0, nl));
    Line line;
    if (!overflowed_) {
      if (!pending_.empty() && pending_.back() == '\r') pending_.pop_back();
      line = std::move(pending_);
    }
    out.push_back(std::move(line));
    pending_.clear();
    overflowed_ = false;
    bytes.remove_prefix(nl + 1);
  }
  return out;
}

void LineSplitter::take(std::string_view piece) {
  if (overflowed_) return;
  if (pending_.size() + piece.size() > maxLineBytes_) {
    overflowed_ = true;
    pending_.clear();
    pending_.shrink_to_fit();
    return;
  }
  pending_.append(piece);
}

std::optional<LineSplitter::Line> LineSplitter::finish() {
  if (overflowed_) {
    overflowed_ = false;
    return Line{};
  }
  if (pending_.empty()) return std::nullopt;
  if (pending_.back() == '\r') pending_.pop_back();
  Line line = std::move(pending_);
  pending_.clear();
  return line;
}

}  // namespace marvokel::text
