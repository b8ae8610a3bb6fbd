#pragma once

#include "common/os/UniqueFd.h"

namespace marvokel::os {

// A one-way "stop now" flag that blocking waits can poll next to their own
// descriptors (an eventfd), so a thread stuck in accept or read can be told
// to end without closing descriptors under it.
class StopSignal {
 public:
  StopSignal();  // throws std::system_error when no eventfd can be made

  // Safe from any thread, any number of times.
  void request_stop() const;
  bool stop_requested() const;

  // Readable once a stop was requested.
  int fd() const { return fd_.get(); }

 private:
  UniqueFd fd_;
};

}  // namespace marvokel::os
