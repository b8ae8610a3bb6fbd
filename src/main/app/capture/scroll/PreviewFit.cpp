#include "app/capture/scroll/PreviewFit.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include <QColorSpace>

#include "app/util/ImageReading.h"
#include "common/encoding/Base64.h"

namespace marvokel::scroll {

namespace {

std::atomic<std::uint64_t> g_next_image_id{1};

// Rounds halves away from zero, clamped to [low, high].
std::int64_t round_within(double value, std::int64_t low, std::int64_t high) {
  const double rounded = std::round(value);
  if (!(rounded >= static_cast<double>(low))) return low;
  if (rounded > static_cast<double>(high)) return high;
  return static_cast<std::int64_t>(rounded);
}

}  // namespace

std::optional<QImage> to_rgba8_managed(std::string_view bytes) {
  QImage image = images::read_image_bytes(bytes);
  if (image.isNull()) return std::nullopt;
  if (image.colorSpace().isValid() && image.colorSpace() != QColorSpace(QColorSpace::SRgb)) {
    image.convertToColorSpace(QColorSpace(QColorSpace::SRgb));
  }
  image = image.convertToFormat(QImage::Format_RGBA8888);
  if (image.isNull()) return std::nullopt;
  return image;
}

std::optional<FittedPreview> decode_and_fit(std::string_view base64, float width, float max_height) {
  const auto bytes = encoding::base64_decode(base64);
  if (!bytes) return std::nullopt;
  auto decoded = to_rgba8_managed(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  if (!decoded) return std::nullopt;
  const double w = decoded->width();
  const double h_px = decoded->height();
  const double a = width;
  if (w <= 0 || h_px <= 0 || !(a > 0)) return std::nullopt;

  double h = a * h_px / w;
  if (!std::isnan(max_height)) h = std::min(h, static_cast<double>(max_height));
  if (!(h > 0)) return std::nullopt;

  constexpr std::int64_t kMax = 1 << 20;
  const std::int64_t tw = std::max<std::int64_t>(1, round_within(kPreviewPixelsPerPoint * a, 1, kMax));
  const std::int64_t th = std::max<std::int64_t>(1, round_within(kPreviewPixelsPerPoint * h, 1, kMax));

  QRect crop;
  const auto W = static_cast<std::int64_t>(w);
  const auto H = static_cast<std::int64_t>(h_px);
  if (w / h_px > static_cast<double>(tw) / static_cast<double>(th)) {
    const std::int64_t cw = round_within(h_px * static_cast<double>(tw) / static_cast<double>(th), 1, W);
    crop = QRect(static_cast<int>((W - cw) / 2), 0, static_cast<int>(cw), static_cast<int>(H));
  } else {
    // The bottom: the newest content of a scrolling page.
    const std::int64_t ch = round_within(w * static_cast<double>(th) / static_cast<double>(tw), 1, H);
    crop = QRect(0, static_cast<int>(H - ch), static_cast<int>(W), static_cast<int>(ch));
  }

  QImage fitted = decoded->copy(crop).scaled(static_cast<int>(tw), static_cast<int>(th), Qt::IgnoreAspectRatio,
                                             Qt::SmoothTransformation);
  // Red and blue swap places: the window draws BGRA.
  fitted = fitted.convertToFormat(QImage::Format_ARGB32);
  if (fitted.isNull()) return std::nullopt;
  return FittedPreview{std::move(fitted), g_next_image_id.fetch_add(1), static_cast<float>(h)};
}

}  // namespace marvokel::scroll
