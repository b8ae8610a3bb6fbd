#include "app/video/export/ExportSizing.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace marvokel::video_export {

std::uint32_t round_to_u32(double value) {
  if (std::isnan(value)) return 0;
  const double r = std::round(value);
  if (r <= 0) return 0;
  if (r >= 4294967295.0) return 4294967295u;
  return static_cast<std::uint32_t>(r);
}

namespace {

std::uint32_t even_down(std::uint32_t v) { return v & ~std::uint32_t{1}; }

std::uint32_t target_height(std::string_view resolution, std::uint32_t canvas_height) {
  if (resolution == "4k") return 2160;
  if (resolution == "1080p") return 1080;
  if (resolution == "720p") return 720;
  if (resolution == "480p") return 480;
  return canvas_height;
}

std::int64_t round_micros(double seconds) {
  const double r = std::round(seconds * 1'000'000.0);
  if (std::isnan(r)) return 0;
  if (r >= 9.2e18) return INT64_MAX;
  if (r <= -9.2e18) return INT64_MIN;
  return static_cast<std::int64_t>(r);
}

}  // namespace

OutputSize output_size(std::uint32_t canvas_width, std::uint32_t canvas_height, std::string_view resolution) {
  const std::uint32_t wc = std::max<std::uint32_t>(canvas_width, 1);
  const std::uint32_t hc = std::max<std::uint32_t>(canvas_height, 1);
  const double aspect = static_cast<double>(wc) / hc;
  std::uint32_t h = target_height(resolution, hc);
  std::uint32_t w = round_to_u32(h * aspect);
  if (w % 2 && w < UINT32_MAX) ++w;
  if (h % 2 && h < UINT32_MAX) ++h;
  const double pixels = static_cast<double>(w) * h;
  if (h > kMaxOutputSide || w > kMaxOutputSide || pixels > static_cast<double>(kMaxOutputPixels)) {
    const double s = std::min({static_cast<double>(kMaxOutputSide) / w, static_cast<double>(kMaxOutputSide) / h,
                               std::sqrt(static_cast<double>(kMaxOutputPixels) / pixels)});
    w = even_down(static_cast<std::uint32_t>(std::floor(w * s)));
    h = even_down(static_cast<std::uint32_t>(std::floor(h * s)));
  }
  OutputSize out;
  out.render_scale = static_cast<double>(h) / hc;
  out.width = w < 3 ? 2 : w;
  out.height = h < 3 ? 2 : h;
  return out;
}

std::uint32_t parse_frame_rate(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  std::uint32_t value = 0;
  if (text.empty() || text.front() < '0' || text.front() > '9') return kDefaultFrameRate;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size()) return kDefaultFrameRate;
  return value == 0 ? 1 : value;
}

std::uint64_t frame_count(double duration, std::uint32_t frame_rate) {
  const double f = std::max<std::uint32_t>(frame_rate, 1);
  const double whole = std::floor(duration * f);
  std::uint64_t n = whole > 0 ? (whole >= 1.8e19 ? UINT64_MAX : static_cast<std::uint64_t>(whole)) : 0;
  if (round_micros(duration) > round_micros(static_cast<double>(n) / f)) ++n;
  return std::max<std::uint64_t>(n, 1);
}

std::uint32_t video_bitrate(std::string_view preset, std::uint32_t width, std::uint32_t height,
                            std::uint32_t frame_rate, bool has_camera) {
  struct Row {
    double k, lower, upper;
  };
  Row row{0.15, 12, 100};
  if (preset == "social") row = {0.07, 8, 16};
  else if (preset == "web") row = {0.028, 1.5, 4};
  else if (preset == "web-low") row = {0.018, 0.6, 1.5};
  const double f = has_camera ? 1.15 : 1.1;
  const double rate = static_cast<double>(frame_rate) * (static_cast<double>(width) * height) * row.k * f / 1'000'000.0;
  return round_to_u32(std::clamp(rate, row.lower, row.upper) * 1'000'000.0);
}

std::uint32_t gif_frame_delay(std::uint64_t index, std::uint32_t frame_rate) {
  const unsigned __int128 f = std::max<std::uint32_t>(frame_rate, 1);
  auto mark = [&](unsigned __int128 i) { return (i * 100 + f / 2) / f; };
  const unsigned __int128 now = mark(static_cast<unsigned __int128>(index) + 1);
  const unsigned __int128 before = index == 0 ? 0 : mark(index);
  return static_cast<std::uint32_t>(now - before);
}

std::uint32_t gif_delay_to_end(std::uint64_t index, std::uint32_t frame_rate, double duration) {
  const unsigned __int128 f = std::max<std::uint32_t>(frame_rate, 1);
  const double start = index == 0 ? 0.0 : static_cast<double>((static_cast<unsigned __int128>(index) * 100 + f / 2) / f);
  const double end = std::isfinite(duration) ? std::round(std::max(duration, 0.0) * 100) : 0;
  return static_cast<std::uint32_t>(std::clamp(end - start, 1.0, 65535.0));
}

OutputSize direct_gif_size(std::uint32_t canvas_width, std::uint32_t canvas_height, std::uint32_t gif_width) {
  const std::uint32_t wc = std::max<std::uint32_t>(canvas_width, 1);
  const std::uint32_t hc = std::max<std::uint32_t>(canvas_height, 1);
  OutputSize out;
  out.width = std::min(wc, gif_width);
  out.height = std::max<std::uint32_t>(round_to_u32(static_cast<double>(out.width) * hc / wc), 1);
  out.render_scale = static_cast<double>(out.height) / hc;
  return out;
}

OutputSize exported_file_size(std::uint32_t canvas_width, std::uint32_t canvas_height, std::string_view resolution,
                              ExportedKind kind, std::uint32_t gif_width) {
  switch (kind) {
    case ExportedKind::mp4:
      return output_size(canvas_width, canvas_height, resolution);
    case ExportedKind::gif_direct:
      return direct_gif_size(canvas_width, canvas_height, gif_width);
    case ExportedKind::gif_through_ffmpeg: {
      const OutputSize intermediate = output_size(canvas_width, canvas_height, resolution);
      const std::uint64_t wi = std::max<std::uint32_t>(intermediate.width, 1);
      OutputSize out;
      out.width = std::max<std::uint32_t>(gif_width, 1);
      out.height = static_cast<std::uint32_t>(
          std::max<std::uint64_t>((static_cast<std::uint64_t>(out.width) * intermediate.height + wi / 2) / wi, 1));
      out.render_scale = intermediate.render_scale;
      return out;
    }
  }
  return {};
}

}  // namespace marvokel::video_export
