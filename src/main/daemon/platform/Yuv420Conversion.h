#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace marvokel::daemon::libav {

// Converts BGRA pictures into planar 4:2:0 (BT.709, limited range) of the
// same, even size, each chroma sample the mean of its 2 x 2 pixels, in
// horizontal bands of whole row pairs converted side by side on threads of
// its own: the planes equal those of one conversion of the whole.
// One caller at a time.
class Yuv420Conversion {
 public:
  // At least one band; fewer where the picture is too short for them.
  Yuv420Conversion(int width, int height, int bands = besideAnEncoder());
  ~Yuv420Conversion();
  Yuv420Conversion(const Yuv420Conversion&) = delete;
  Yuv420Conversion& operator=(const Yuv420Conversion&) = delete;

  // Bands for a recording's frames: half the cores, at most four, as the
  // encoder's own threads want the rest.
  static int besideAnEncoder();

  int width() const { return width_; }
  int height() const { return height_; }
  int bands() const { return static_cast<int>(bands_.size()); }

  // `bgra` holds height() rows `stride` bytes apart.
  void convert(const std::uint8_t* bgra, int stride, std::uint8_t* const planes[3], const int linesizes[3]);

  struct Band;

 private:
  void worker(std::size_t index);

  const int width_;
  const int height_;
  std::vector<std::unique_ptr<Band>> bands_;

  std::mutex mutex_;  // guards the job and counters below; a leaf
  std::condition_variable start_;
  std::condition_variable finished_;
  const std::uint8_t* source_ = nullptr;
  int stride_ = 0;
  std::uint8_t* planes_[3] = {};
  int linesizes_[3] = {};
  std::uint64_t generation_ = 0;
  int pending_ = 0;
  bool closing_ = false;
  std::vector<std::thread> workers_;  // last: started once the rest is set up
};

}  // namespace marvokel::daemon::libav
