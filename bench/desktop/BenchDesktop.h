// The screen the recording and export benchmarks record, made the way a
// user's looks: not a test helper, nothing here asserts.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "common/process/ChildProcess.h"
#include "support/PrivateDisplay.h"
#include "support/TempTree.h"

namespace marvokel::bench {

// An X server (Xvfb) of the given size with openbox, a wallpaper colour, two
// terminals of text side by side and ffplay playing testsrc2 at 60 fps in a
// window a quarter of the screen; with sound, also a sound server of its own
// (one null sink, whose monitor is the system audio) and a 440 Hz tone with
// the video. $DISPLAY (and $PULSE_SERVER) name them while it lives.
class BenchDesktop {
 public:
  BenchDesktop(int width, int height, bool sound);
  BenchDesktop(const BenchDesktop&) = delete;
  BenchDesktop& operator=(const BenchDesktop&) = delete;

  // Everything is up and the windows are listed; false after 30 s without.
  bool ready() const { return ready_; }
  pid_t serverPid() const { return display_.serverPid(); }

 private:
  // In this order, so that the display's programs stop first and the sound
  // server's folder goes last.
  test::TempTree soundFolder_;
  std::optional<process::ChildProcess> sound_;
  test::PrivateDisplay display_;
  bool ready_ = false;
};

// Moves the pointer in a slow loop over the screen, 60 times a second, with
// a pause now and then, for as long as it lives (the recorder's cursor
// track then has what a user's has).
class PointerTour {
 public:
  PointerTour();
  ~PointerTour();
  PointerTour(const PointerTour&) = delete;
  PointerTour& operator=(const PointerTour&) = delete;

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The one-minute load average.
std::string loadAverage();

}  // namespace marvokel::bench
