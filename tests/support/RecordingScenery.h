#pragma once

// What a recording test sets up around the recorder: a moving picture on the
// test display to record, and a small disk to fill.
#include <sys/mount.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>

#include "common/process/ChildProcess.h"
#include "platform/Windows.h"
#include "support/TestDesktop.h"

namespace marvokel::test {

// A picture that ffplay shows at the display's top-left corner from a lavfi
// source, for as long as it lives.
class PlayedPicture {
 public:
  explicit PlayedPicture(const std::string& source) : source_(source) {
    process::SpawnOptions options;
    options.argv = {find_on_path("ffplay"), "-loglevel", "quiet", "-an", "-noborder", "-left", "0", "-top", "0", "-f", "lavfi",
                    source};
    auto child = process::ChildProcess::spawn(options);
    if (!child) throw std::runtime_error("ffplay: " + child.error());
    child_.emplace(std::move(*child));
  }
  bool running() { return !child_->wait_for(std::chrono::milliseconds(0)); }
  // Waits until ffplay's window (titled with its source) is on the screen:
  // a window mapped later takes the focus from whatever the user clicked
  // meanwhile.
  bool shown() {
    return waitUntil([&] {
      return std::ranges::any_of(platform::listWindows(),
                                 [&](const platform::WindowInfo& w) { return w.title == source_ && w.onScreen(); });
    });
  }

 private:
  std::string source_;
  std::optional<process::ChildProcess> child_;  // killed and reaped when dropped
};

// A noisy moving picture, so that a recording has frames to write (the
// screen stream sends none for a screen that stands still).
inline constexpr const char* kMovingPicture = "testsrc2=size=640x480:rate=30,noise=alls=60:allf=t";
// A small picture that changes once a second (a running count and a moving
// strip), as a clock or a terminal does on a screen that otherwise stands still.
inline constexpr const char* kTickingClock = "testsrc=size=320x240:rate=1";

class Motion : public PlayedPicture {
 public:
  Motion() : PlayedPicture(kMovingPicture) {}
};

// A 20 MB file system of its own, unmounted (lazily, so that nothing holding
// a file there can keep it) when dropped.
class SmallDisk {
 public:
  explicit SmallDisk(const std::filesystem::path& where) : where_(where) {
    std::filesystem::create_directories(where_);
    if (::mount("tmpfs", where_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=20m,mode=0700") == 0) {
      mounted_ = true;
    } else {
      error_ = std::strerror(errno);
    }
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& error() const { return error_; }
  // Fills the disk with a file of its own until only `bytes` stay free, so
  // that a recording fills the rest within seconds even when a loaded machine
  // records few frames; false when it cannot.
  bool leave_free(std::uint64_t bytes) const {
    struct statvfs info {};
    if (::statvfs(where_.c_str(), &info) != 0) return false;
    const std::uint64_t available = std::uint64_t(info.f_bavail) * info.f_frsize;
    if (available <= bytes) return true;
    std::ofstream ballast(where_ / "ballast", std::ios::binary);
    const std::string block(1 << 20, '\0');
    for (std::uint64_t left = available - bytes; left > 0 && ballast;) {
      const auto size = std::min<std::uint64_t>(left, block.size());
      ballast.write(block.data(), std::streamsize(size));
      left -= size;
    }
    ballast.close();
    return bool(ballast);
  }
  bool full() const {
    struct statvfs info {};
    return ::statvfs(where_.c_str(), &info) == 0 && std::uint64_t(info.f_bavail) * info.f_frsize < 256 * 1024;
  }

 private:
  std::filesystem::path where_;
  bool mounted_ = false;
  std::string error_;
};

}  // namespace marvokel::test
