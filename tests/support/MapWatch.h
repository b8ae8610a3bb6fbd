#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct xcb_connection_t;

namespace marvokel::test {

// Another X client on the test display that notes the windows of one
// process the server maps as children of the root (override-redirect ones,
// such as a recording's marks; a managed window maps inside its frame), from
// its start on: a window that shows for a moment only (a mark a failed start
// puts up and takes down again) is seen too, which no look at the window
// list can promise. Each is asked for its process (_NET_WM_PID) as soon as
// it is mapped.
class MapWatch {
 public:
  explicit MapWatch(pid_t pid);
  ~MapWatch();
  MapWatch(const MapWatch&) = delete;
  MapWatch& operator=(const MapWatch&) = delete;

  // Whether the server listens (false without a display).
  bool watching() const { return conn_ != nullptr; }
  // The process's windows mapped so far, in order (a window mapped twice twice).
  std::vector<std::uint32_t> mapped() const;

 private:
  struct Disconnect {
    void operator()(xcb_connection_t* conn) const;
  };
  void run();

  pid_t pid_;
  std::unique_ptr<xcb_connection_t, Disconnect> conn_;
  std::uint32_t pid_atom_ = 0;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::vector<std::uint32_t> mapped_;  // guarded by mutex_
  std::thread reader_;
};

}  // namespace marvokel::test
