#pragma once

#include <sys/stat.h>

namespace marvokel::os {

// Sets the process umask while alive and restores it when dropped; a child
// started meanwhile inherits it. The umask is the process's: use it before
// other threads create files.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(old_); }
  ScopedUmask(const ScopedUmask&) = delete;
  ScopedUmask& operator=(const ScopedUmask&) = delete;

 private:
  mode_t old_;
};

}  // namespace marvokel::os
