#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "daemon/recording/FrameFitting.h"
#include "daemon/recording/RectD.h"
#include "daemon/recording/media/PixelBuffer.h"
#include "platform/Geometry.h"
#include "platform/RgbaImage.h"

namespace marvokel::daemon {

// Builds a recording's frames from grabs of one screen area: keeps the
// area's latest picture, takes in the parts a grab read again, and paints
// that picture into a frame (libswscale where sizes or layouts differ).
// One thread at a time.
class ScreenFrameAssembly {
 public:
  ScreenFrameAssembly(int width, int height);
  ~ScreenFrameAssembly();
  ScreenFrameAssembly(const ScreenFrameAssembly&) = delete;
  ScreenFrameAssembly& operator=(const ScreenFrameAssembly&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }

  // One grabbed part: `rect` in the area's coordinates, B, G, R, X pixels
  // at `pixels`, rows rect.width * 4 bytes apart.
  struct Part {
    platform::Rect rect;
    const std::uint8_t* pixels = nullptr;
  };
  // Copies the parts into the kept picture.
  void take(std::span<const Part> parts);

  // The kept picture: B, G, R, X rows width() * 4 bytes apart.
  const std::uint8_t* pixels() const { return picture_.data(); }

  // The kept picture as straight RGBA, to paint over (left-out windows).
  platform::RgbaImage toRgba() const;

  // Paints the kept picture into `frame` as fitIntoFrame does (opaque
  // BGRA), and the rest of the frame black; the pixel rectangle the picture
  // occupies.
  RectD fit(media::PixelBuffer& frame, FrameFit fit);

  // The same for any straight RGBA picture (a window, a repaired grab).
  RectD fit(const RgbaView& picture, media::PixelBuffer& frame, FrameFit fit);

  struct Scaler;

 private:
  RectD scale(const std::uint8_t* pixels, int stride, int width, int height, bool bgrx, media::PixelBuffer& frame,
              FrameFit fit);

  int width_;
  int height_;
  std::vector<std::uint8_t> picture_;  // B, G, R, X rows width_ * 4 bytes apart
  std::unique_ptr<Scaler> scaler_;
};

}  // namespace marvokel::daemon
