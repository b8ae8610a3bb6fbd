#pragma once

#include <cmath>
#include <cstdint>

#include "daemon/recording/media/MediaTime.h"
#include "daemon/recording/media/PixelBuffer.h"

namespace marvokel::test {

// A time on the recording clock, to the nanosecond.
inline daemon::media::MediaTime media_time(double seconds) {
  return daemon::media::MediaTime::fromNanoseconds(std::llround(seconds * 1e9));
}

// One pixel of a frame in its byte order.
struct Bgra {
  int b, g, r, a;
  friend bool operator==(const Bgra&, const Bgra&) = default;
};

inline Bgra bgra_at(const daemon::media::PixelBuffer& frame, int x, int y) {
  const std::uint8_t* p = frame.row(y) + x * 4;
  return {p[0], p[1], p[2], p[3]};
}

}  // namespace marvokel::test
