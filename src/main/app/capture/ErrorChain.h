#pragma once

#include <string>
#include <utility>
#include <vector>

namespace marvokel::capture {

// An error as a chain of messages, innermost first; each step that passes it
// on may add its own context. Toasts and log lines show the outermost one.
class ErrorChain {
 public:
  explicit ErrorChain(std::string message) { messages_.push_back(std::move(message)); }

  // This error with `outer` as its new outermost message.
  ErrorChain context(std::string outer) && {
    messages_.push_back(std::move(outer));
    return std::move(*this);
  }
  ErrorChain context(std::string outer) const& {
    ErrorChain copy = *this;
    return std::move(copy).context(std::move(outer));
  }

  const std::string& message() const { return messages_.back(); }
  // Innermost first.
  const std::vector<std::string>& messages() const { return messages_; }

 private:
  std::vector<std::string> messages_;
};

}  // namespace marvokel::capture
