#include "app/render/Noise.h"

#include <algorithm>
#include <cmath>

namespace marvokel::gradient {
namespace {

// 64-bit xorshift, one step a pixel; the pixel's byte is bits 24..31.
struct Grain {
  std::uint64_t state = kNoiseSeed;
  std::uint8_t next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return std::uint8_t(state >> 24);
  }
};

std::uint8_t store(float v, unsigned limit) {
  return std::uint8_t(std::min<unsigned>(limit, unsigned(std::max(0.0f, v * 255 + 0.5f))));
}

bool whole(float v, std::uint32_t size) { return std::fabs(v - float(size)) <= 1.1920929e-7f; }

void noise_in_place(QImage& pixels, float amount) {
  Grain grain;
  for (int y = 0; y < pixels.height(); ++y) {
    std::uint8_t* row = pixels.scanLine(y);
    for (int x = 0; x < pixels.width(); ++x) {
      std::uint8_t* p = row + x * 4;
      const std::uint8_t byte = grain.next();
      if (p[3] == 255) {
        const float n = (2.0f * byte / 255 - 1) * amount;
        for (int c = 0; c < 3; ++c) {
          const float v = p[c] / 255.0f;
          const float out = p[c] < 128 ? v * (1 + n) : v + (1 - v) * n;
          p[c] = store(out, 255);
        }
        continue;
      }
      // Overlay of a grey layer of opacity `amount` over a premultiplied pixel.
      const float a = p[3] / 255.0f;
      const float g = byte / 255.0f * amount;
      const float new_alpha = std::clamp((1 - amount) * a + amount, 0.0f, 1.0f);
      const std::uint8_t e = store(new_alpha, 255);
      for (int c = 0; c < 3; ++c) {
        const float f = p[c] / 255.0f;
        float out = (a >= 2 * f ? 2 * g * f : a * amount - 2 * (a - f) * (amount - g)) + (1 - a) * g + f * (1 - amount);
        out = std::clamp(out, 0.0f, new_alpha);
        p[c] = store(out, e);
      }
      p[3] = e;
    }
  }
}

}  // namespace

void apply_noise(canvas::RasterCanvas& canvas, float width, float height, float noise) {
  if (!(width > 0) || !(height > 0) || !(noise > 0)) return;
  const float amount = std::min(noise / 100 * 0.3f, 1.0f);

  if (canvas.is_plain() && whole(width, canvas.width()) && whole(height, canvas.height())) {
    noise_in_place(canvas.pixels(), amount);
    return;
  }

  const double w = std::ceil(double(width)), h = std::ceil(double(height));
  if (!(w < 1 << 30) || !(h < 1 << 30)) return;
  QImage grain_image(std::max(int(w), 1), std::max(int(h), 1), QImage::Format_RGBA8888_Premultiplied);
  if (grain_image.isNull()) return;
  Grain grain;
  for (int y = 0; y < grain_image.height(); ++y) {
    std::uint8_t* row = grain_image.scanLine(y);
    for (int x = 0; x < grain_image.width(); ++x) {
      const std::uint8_t byte = grain.next();
      row[x * 4] = row[x * 4 + 1] = row[x * 4 + 2] = byte;
      row[x * 4 + 3] = 255;
    }
  }
  canvas.save();
  canvas.shadow.reset();
  canvas.global_alpha = amount;
  canvas.draw_pixmap_rect(grain_image, canvas::BlendMode::Overlay, 0, 0, width, height);
  canvas.restore();
}

}  // namespace marvokel::gradient
