#pragma once

#include <functional>

namespace marvokel::daemon::scroll {

// The caller's "should this work stop?" test, polled between rows and frames
// on the working thread. An empty test never cancels.
using IsCancelled = std::function<bool()>;

// Polls an IsCancelled and remembers a yes, so that a routine that gave up
// deep inside keeps giving up on its way out.
class CancelPoll {
 public:
  explicit CancelPoll(const IsCancelled& test) : test_(test) {}

  bool operator()() {
    if (!fired_ && test_ && test_()) {
      fired_ = true;
    }
    return fired_;
  }

  bool fired() const { return fired_; }

 private:
  const IsCancelled& test_;
  bool fired_ = false;
};

}  // namespace marvokel::daemon::scroll
