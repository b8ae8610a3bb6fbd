#include "app/video/export/RecordingWithCursor.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "app/render/RasterCanvas.h"
#include "app/video/export/RecordingTranscode.h"
#include "app/video/export/RenderContext.h"
#include "common/os/PipeIo.h"
#include "common/os/ReadExact.h"
#include "common/os/WriteAll.h"

namespace marvokel::video_export {

namespace {

// BT.709 luma weights; limited range: luma 16..235, chroma 16..240 around 128.
constexpr double kRed = 0.2126, kGreen = 0.7152, kBlue = 0.0722;
constexpr double kLumaScale = 219.0 / 255.0;
constexpr double kBlueScale = 224.0 / 255.0 / (2 * (1 - kBlue));
constexpr double kRedScale = 224.0 / 255.0 / (2 * (1 - kRed));

std::uint8_t to_byte(double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

struct PlaneShape {
  int width = 0;
  int height = 0;
  // Bytes of the rows [first, last).
  std::size_t bytes(int first, int last) const { return std::size_t(last - first) * std::size_t(width); }
};

PlaneShape plane_shape(Plane plane, int width, int height) {
  if (plane == Plane::luma) return {width, height};
  return {(width + 1) / 2, (height + 1) / 2};
}

// The rows [first, last) of a plane that a picture of `picture_height` at
// frame row y touches; first >= last when none.
std::pair<int, int> covered_rows(Plane plane, int height, int picture_height, int y) {
  const int top = std::max(y, 0), bottom = std::min(y + picture_height, height);
  if (bottom <= top) return {0, 0};
  if (plane == Plane::luma) return {top, bottom};
  return {top / 2, (bottom + 1) / 2};
}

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
  (void)os::resize_pipe(child->stdout_fd().get(), encoder::kFramePipeBytes);
  return RecordingFrameReader(std::move(*child), static_cast<int>(settings.width), static_cast<int>(settings.height));
}

std::expected<void, std::string> RecordingFrameReader::pass_next(int sink, const std::optional<PlacedCursor>& cursor,
                                                                std::vector<std::uint8_t>& rows) {
  return pass_frame_with_cursor(child_.stdout_fd().get(), sink, width_, height_, cursor, rows);
}

std::expected<void, std::string> pass_frame_with_cursor(int source, int sink, int width, int height,
                                                        const std::optional<PlacedCursor>& cursor,
                                                        std::vector<std::uint8_t>& rows) {
  const auto undecodable = [] { return std::unexpected(std::string("the recording could not be decoded")); };
  const auto input_failed = [](const std::error_code& error) {
    return std::unexpected(fmt::format("FFmpeg input failed: {}", error.message()));
  };
  if (source < 0) return undecodable();
  std::size_t pass = 0;  // bytes to move on untouched before the next rows read
  const auto move_on = [&]() -> std::expected<void, std::string> {
    if (pass == 0) return {};
    auto moved = os::splice_exact(source, sink, std::exchange(pass, 0));
    if (moved) return {};
    if (moved.error().input_ended) return undecodable();
    return input_failed(moved.error().error);
  };
  for (const Plane plane : {Plane::luma, Plane::blue, Plane::red}) {
    const PlaneShape shape = plane_shape(plane, width, height);
    const auto [first, last] =
        cursor ? covered_rows(plane, height, cursor->picture.height(), cursor->y) : std::pair{0, 0};
    if (first >= last) {
      pass += shape.bytes(0, shape.height);
      continue;
    }
    pass += shape.bytes(0, first);
    if (auto moved = move_on(); !moved) return moved;
    rows.resize(shape.bytes(first, last));
    if (!os::read_exact(source, rows)) return undecodable();
    blend_into_plane(plane, rows, first, width, height, cursor->picture, cursor->x, cursor->y);
    const std::string_view bytes(reinterpret_cast<const char*>(rows.data()), rows.size());
    if (auto written = os::write_all(sink, bytes); !written) return input_failed(written.error());
    pass = shape.bytes(last, shape.height);
  }
  return move_on();
}

void blend_into_plane(Plane plane, std::span<std::uint8_t> rows, int first_row, int width, int height,
                      const QImage& picture, int x, int y) {
  if (picture.isNull() || picture.format() != QImage::Format_RGBA8888_Premultiplied || width <= 0 || height <= 0)
    return;
  const PlaneShape shape = plane_shape(plane, width, height);
  const int row_count = static_cast<int>(rows.size() / static_cast<std::size_t>(shape.width));
  const int end_row = std::min(first_row + row_count, shape.height);
  const auto at = [&](int plane_x, int plane_y) -> std::uint8_t& {
    return rows[std::size_t(plane_y - first_row) * std::size_t(shape.width) + std::size_t(plane_x)];
  };
  // Picture pixels that land inside the frame.
  const int left = std::max(x, 0), top = std::max(y, 0);
  const int right = std::min(x + picture.width(), width), bottom = std::min(y + picture.height(), height);
  const auto pixel = [&](int fx, int fy) -> const std::uint8_t* {
    const int px = fx - x, py = fy - y;
    if (px < 0 || py < 0 || px >= picture.width() || py >= picture.height()) return nullptr;
    const std::uint8_t* p = picture.constScanLine(py) + std::size_t(px) * 4;
    return p[3] == 0 ? nullptr : p;
  };
  const auto luma_of = [](const std::uint8_t* p) { return kRed * p[0] + kGreen * p[1] + kBlue * p[2]; };
  if (plane == Plane::luma) {
    for (int fy = std::max(top, first_row); fy < std::min(bottom, end_row); ++fy) {
      for (int fx = left; fx < right; ++fx) {
        const std::uint8_t* p = pixel(fx, fy);
        if (!p) continue;
        const double a = p[3] / 255.0;
        // Premultiplied: what the picture adds over (1 - a) of the frame.
        std::uint8_t& out = at(fx, fy);
        out = to_byte((1 - a) * out + 16 * a + kLumaScale * luma_of(p));
      }
    }
    return;
  }
  const bool blue = plane == Plane::blue;
  // Chroma blocks of 2 x 2 frame pixels.
  for (int by = top & ~1; by < bottom; by += 2) {
    if (by / 2 < first_row || by / 2 >= end_row) continue;
    for (int bx = left & ~1; bx < right; bx += 2) {
      double alpha_sum = 0, sum = 0;
      int samples = 0;
      for (int dy = 0; dy < 2; ++dy) {
        const int fy = by + dy;
        if (fy >= height) continue;
        for (int dx = 0; dx < 2; ++dx) {
          const int fx = bx + dx;
          if (fx >= width) continue;
          ++samples;
          const std::uint8_t* p = pixel(fx, fy);
          if (!p) continue;
          const double l = luma_of(p);
          alpha_sum += p[3] / 255.0;
          sum += blue ? kBlueScale * (p[2] - l) : kRedScale * (p[0] - l);
        }
      }
      if (alpha_sum <= 0 || samples == 0) continue;
      const double a = alpha_sum / samples;
      std::uint8_t& out = at(bx / 2, by / 2);
      out = to_byte((1 - a) * out + 128 * a + sum / samples);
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
  std::vector<std::uint8_t> rows;  // the encoder thread's, frame after frame
  return encode_raw_frames(
      plan, pixels, tools, output,
      [&](std::uint64_t i, encoder::FrameMessage& frame) -> std::expected<void, std::string> {
        // Drawn here, passed on by the encoder thread, which owns FFmpeg's input.
        frame.write = [&reader, &rows,
                       placed = cursor_picture_at(cursor, width, height, static_cast<double>(i) / rate)](int sink) {
          return reader.pass_next(sink, placed, rows);
        };
        return {};
      },
      progress, cancel);
}

}  // namespace marvokel::video_export
