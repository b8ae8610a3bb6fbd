#include "app/video/export/RecordingWithCursor.h"

#include <fcntl.h>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "app/render/RasterCanvas.h"
#include "app/video/export/RecordingTranscode.h"
#include "app/video/export/RenderContext.h"
#include "common/os/ReadExact.h"

namespace marvokel::video_export {

namespace {

// BT.709 luma weights; limited range: luma 16..235, chroma 16..240 around 128.
constexpr double kRed = 0.2126, kGreen = 0.7152, kBlue = 0.0722;
constexpr double kLumaScale = 219.0 / 255.0;
constexpr double kBlueScale = 224.0 / 255.0 / (2 * (1 - kBlue));
constexpr double kRedScale = 224.0 / 255.0 / (2 * (1 - kRed));

std::uint8_t to_byte(double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

}  // namespace

bool exports_recording_with_cursor(const ExportRenderContext& context) {
  return exports_recording_frames(context) && context.width % 2 == 0 && context.height % 2 == 0 &&
         context.compositor.drawn_over_screen(context.camera_decoder.has_value()) ==
             composition::VideoCompositor::OverScreen::cursor;
}

std::expected<RecordingFrameReader, std::string> RecordingFrameReader::open(const std::filesystem::path& ffmpeg,
                                                                             const std::filesystem::path& movie,
                                                                             const encoder::EncoderSettings& settings,
                                                                             std::uint64_t frame_count) {
  process::SpawnOptions options;
  // Its errors go to our standard error, as the log of what went wrong.
  options.argv = {ffmpeg.string(),
                  "-hide_banner",
                  "-loglevel",
                  "error",
                  "-nostdin",
                  "-i",
                  movie.string(),
                  "-map",
                  "0:v:0",
                  "-an",
                  "-sn",
                  "-dn",
                  "-vf",
                  // At the probed (display) size: a movie with non-square pixels decodes
                  // at another; the scaler passes pictures of the right size through.
                  fmt::format("{},scale={}:{},setsar=1", encoder::recording_frames_filter(settings.frame_rate),
                              settings.width, settings.height),
                  "-frames:v",
                  std::to_string(frame_count),
                  "-f",
                  "rawvideo",
                  "-pix_fmt",
                  "yuv420p",
                  "pipe:1"};
  options.null_stdin = true;
  options.pipe_stdout = true;
  options.own_process_group = true;
  auto child = process::ChildProcess::spawn(options);
  if (!child) return std::unexpected(fmt::format("could not start FFmpeg: {}", child.error()));
  if (!child->stdout_fd()) return std::unexpected(std::string("the recording could not be decoded"));
  (void)::fcntl(child->stdout_fd().get(), F_SETPIPE_SZ, encoder::kFramePipeBytes);
  return RecordingFrameReader(std::move(*child), encoder::frame_bytes(settings));
}

std::expected<void, std::string> RecordingFrameReader::next(encoder::PixelBuffer& out) {
  out.resize(frame_bytes_);
  if (!child_.stdout_fd() || !os::read_exact(child_.stdout_fd().get(), out)) {
    child_.stdout_fd().reset();
    return std::unexpected(std::string("the recording could not be decoded"));
  }
  return {};
}

void blend_into_yuv420(std::span<std::uint8_t> planes, int width, int height, const QImage& picture, int x, int y) {
  if (picture.isNull() || picture.format() != QImage::Format_RGBA8888_Premultiplied || width <= 0 || height <= 0 ||
      planes.size() < std::size_t(width) * height + 2 * std::size_t((width + 1) / 2) * ((height + 1) / 2))
    return;
  const int chroma_width = (width + 1) / 2, chroma_height = (height + 1) / 2;
  std::uint8_t* luma = planes.data();
  std::uint8_t* blue = luma + std::size_t(width) * height;
  std::uint8_t* red = blue + std::size_t(chroma_width) * chroma_height;
  // Picture pixels that land inside the frame, in chroma blocks of 2 x 2.
  const int left = std::max(x, 0), top = std::max(y, 0);
  const int right = std::min(x + picture.width(), width), bottom = std::min(y + picture.height(), height);
  for (int by = top & ~1; by < bottom; by += 2) {
    for (int bx = left & ~1; bx < right; bx += 2) {
      double alpha_sum = 0, blue_sum = 0, red_sum = 0;
      int samples = 0;
      for (int dy = 0; dy < 2; ++dy) {
        const int fy = by + dy;
        if (fy >= height) continue;
        for (int dx = 0; dx < 2; ++dx) {
          const int fx = bx + dx;
          if (fx >= width) continue;
          ++samples;
          const int px = fx - x, py = fy - y;
          if (px < 0 || py < 0 || px >= picture.width() || py >= picture.height()) continue;
          const std::uint8_t* p = picture.constScanLine(py) + std::size_t(px) * 4;
          if (p[3] == 0) continue;
          const double a = p[3] / 255.0;
          // Premultiplied: what the picture adds over (1 - a) of the frame.
          const double l = kRed * p[0] + kGreen * p[1] + kBlue * p[2];
          std::uint8_t& y_out = luma[std::size_t(fy) * width + fx];
          y_out = to_byte((1 - a) * y_out + 16 * a + kLumaScale * l);
          alpha_sum += a;
          blue_sum += kBlueScale * (p[2] - l);
          red_sum += kRedScale * (p[0] - l);
        }
      }
      if (alpha_sum <= 0 || samples == 0) continue;
      const double a = alpha_sum / samples;
      const std::size_t at = std::size_t(by / 2) * chroma_width + bx / 2;
      blue[at] = to_byte((1 - a) * blue[at] + 128 * a + blue_sum / samples);
      red[at] = to_byte((1 - a) * red[at] + 128 * a + red_sum / samples);
    }
  }
}

std::optional<PlacedCursor> cursor_picture_at(const composition::CursorContext& context, int width, int height,
                                              double t) {
  const auto bounds = composition::cursor_bounds(context, t);
  if (!bounds) return std::nullopt;
  // Whole pixels around the bounds, on even coordinates (chroma blocks),
  // inside the frame.
  const auto inside = [](double v, int size) { return std::clamp(v, 0.0, static_cast<double>(size)); };
  const int left = static_cast<int>(std::floor(inside(bounds->left, width))) & ~1;
  const int top = static_cast<int>(std::floor(inside(bounds->top, height))) & ~1;
  const int right = static_cast<int>(std::ceil(inside(bounds->right, width)));
  const int bottom = static_cast<int>(std::ceil(inside(bounds->bottom, height)));
  if (right <= left || bottom <= top) return std::nullopt;
  auto canvas = canvas::RasterCanvas::create(static_cast<std::uint32_t>(right - left),
                                             static_cast<std::uint32_t>(bottom - top));
  if (!canvas) return std::nullopt;
  canvas->translate(-static_cast<float>(left), -static_cast<float>(top));
  composition::draw_cursor(*canvas, context, t);
  return PlacedCursor{std::move(*canvas).into_pixmap(), left, top};
}

encoder::EncoderSettings recording_reader_settings(const EncodePlan& plan) {
  return {plan.width, plan.height, plan.frame_rate, plan.bitrate, false, encoder::FramePixels::recording_yuv420p};
}

std::expected<void, std::string> encode_recording_with_cursor(const EncodePlan& plan, const EncoderTools& tools,
                                                              RecordingFrameReader reader,
                                                              const ExportRenderContext& context,
                                                              const std::filesystem::path& output,
                                                              const ProgressCallback& progress,
                                                              const CancelCheck& cancel) {
  const encoder::FramePixels pixels = encoder::FramePixels::recording_yuv420p;
  const composition::CursorContext cursor = context.compositor.plain_cursor_context();
  const int width = static_cast<int>(plan.width), height = static_cast<int>(plan.height);
  const double rate = std::max<std::uint32_t>(plan.frame_rate, 1);
  return encode_raw_frames(
      plan, pixels, tools, output,
      [&](std::uint64_t i, encoder::PixelBuffer& frame) -> std::expected<void, std::string> {
        if (auto read = reader.next(frame); !read) return read;
        if (auto placed = cursor_picture_at(cursor, width, height, static_cast<double>(i) / rate))
          blend_into_yuv420(frame, width, height, placed->picture, placed->x, placed->y);
        return {};
      },
      progress, cancel);
}

}  // namespace marvokel::video_export
