#include "app/video/composition/Opaque.h"

#include <algorithm>

namespace marvokel::opaque {

void rgba_to_bgra(std::span<const std::uint8_t> src, std::span<std::uint8_t> out, bool force_opaque) {
  const std::size_t pixels = std::min(src.size() / 4, out.size() / 4);
  const std::uint8_t* s = src.data();
  std::uint8_t* d = out.data();
  for (std::size_t i = 0; i < pixels; ++i, s += 4, d += 4) {
    const std::uint8_t r = s[0], g = s[1], b = s[2], a = s[3];
    d[0] = b;
    d[1] = g;
    d[2] = r;
    d[3] = force_opaque ? 255 : a;
  }
}

}  // namespace marvokel::opaque
