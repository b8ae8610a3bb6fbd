#include "daemon/recording/WindowRecordingFrame.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace marvokel::daemon {

namespace {

constexpr std::uint8_t kOpaqueBlack[4] = {0, 0, 0, 255};  // BGRA

void fillBlack(media::PixelBuffer& buffer) {
  for (int y = 0; y < buffer.height; ++y) {
    std::uint8_t* row = buffer.bytes.data() + static_cast<std::size_t>(y) * buffer.stride;
    for (int x = 0; x < buffer.width; ++x) std::memcpy(row + static_cast<std::size_t>(x) * 4, kOpaqueBlack, 4);
  }
}

bool wellFormed(const media::PixelBuffer& b) {
  return b.width > 0 && b.height > 0 && b.stride >= b.width * 4 &&
         b.bytes.size() >= static_cast<std::size_t>(b.stride) * b.height;
}

}  // namespace

media::PixelBufferRef WindowRecordingFrame::centered(const media::PixelBufferRef& image, const FrameInfo& info,
                                                     media::PixelBufferPool* pool) const {
  if (!image || !wellFormed(*image)) return image;
  const int W = image->width;
  const int H = image->height;
  const double scale = info.scaleFactor;
  if (!std::isfinite(scale) || scale <= 0) return image;

  const double edges[] = {info.contentRect.x * scale, info.contentRect.y * scale, info.contentRect.maxX() * scale,
                          info.contentRect.maxY() * scale};
  if (!std::all_of(std::begin(edges), std::end(edges), [](double e) { return std::isfinite(e); })) return image;
  // std::round rounds halves away from zero; the clamp keeps the cast defined.
  auto edge = [](double e) { return static_cast<long long>(std::round(std::clamp(e, -1e15, 1e15))); };
  const long long left = std::max(edge(edges[0]), 0LL);
  const long long top = std::max(edge(edges[1]), 0LL);
  const long long right = std::min(edge(edges[2]), static_cast<long long>(W));
  const long long bottom = std::min(edge(edges[3]), static_cast<long long>(H));
  if (right <= left || bottom <= top) return image;
  const int x = static_cast<int>(left), y = static_cast<int>(top);
  const int width = static_cast<int>(right - left), height = static_cast<int>(bottom - top);

  // The offsets are worked out with the origin at the bottom, as the
  // compositing this stands for does: an odd spare row goes to the top.
  const int bottomY = H - (y + height);
  const int dx = (W - width) / 2 - x;
  const int dy = (H - height) / 2 - bottomY;
  if ((dx == 0 && dy == 0) || pool == nullptr) return image;

  media::PixelBufferRef out = pool->take();
  if (!out || !wellFormed(*out)) return image;
  fillBlack(*out);
  const int destX = x + dx;
  const int destTop = H - (bottomY + dy) - height;
  // Rows beyond a smaller output buffer are cut off.
  const int copyWidth = std::min(width, out->width - destX);
  for (int row = 0; row < height && copyWidth > 0; ++row) {
    const int targetRow = destTop + row;
    if (targetRow < 0 || targetRow >= out->height) continue;
    const std::uint8_t* from = image->bytes.data() + static_cast<std::size_t>(y + row) * image->stride +
                               static_cast<std::size_t>(x) * 4;
    std::uint8_t* to =
        out->bytes.data() + static_cast<std::size_t>(targetRow) * out->stride + static_cast<std::size_t>(destX) * 4;
    std::memcpy(to, from, static_cast<std::size_t>(copyWidth) * 4);
  }
  return out;
}

}  // namespace marvokel::daemon
