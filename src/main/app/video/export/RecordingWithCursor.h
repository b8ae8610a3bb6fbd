#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include <QImage>

#include "app/video/composition/cursor/CursorOverlay.h"
#include "app/video/encoder/Encoder.h"
#include "app/video/export/EncodeLoop.h"
#include "common/process/ChildProcess.h"

// An export whose frames are the recording's own with the cursor drawn over
// them: FFmpeg decodes the recording into planar 4:2:0 frames, the cursor
// is drawn into a small picture around it and blended into those planes,
// and the encoder takes the planes as they are. The pictures never go
// through BGRA, whose conversions and copies cost more than the decode and
// the encode together.
namespace marvokel::video_export {

struct ExportRenderContext;

// True when the export can be made so: the recording's frames one to one
// with the cursor and nothing else drawn over them, at an even size.
bool exports_recording_with_cursor(const ExportRenderContext& context);

// The recording's frames in output order (frame i shows the movie at
// i / frame rate), read from an FFmpeg child that dies with it.
class RecordingFrameReader {
 public:
  static std::expected<RecordingFrameReader, std::string> open(const std::filesystem::path& ffmpeg,
                                                               const std::filesystem::path& movie,
                                                               const encoder::EncoderSettings& settings,
                                                               std::uint64_t frame_count);

  // The next frame into `out`, sized to frame_bytes of the settings.
  std::expected<void, std::string> next(encoder::PixelBuffer& out);

 private:
  RecordingFrameReader(process::ChildProcess child, std::size_t frame_bytes)
      : child_(std::move(child)), frame_bytes_(frame_bytes) {}

  process::ChildProcess child_;  // killed and reaped when dropped
  std::size_t frame_bytes_ = 0;
};

// Blends a premultiplied RGBA picture (Format_RGBA8888_Premultiplied) into
// planar 4:2:0 BT.709 limited-range planes of width x height, its top-left
// pixel at (x, y), both even; the parts outside the planes are left out.
void blend_into_yuv420(std::span<std::uint8_t> planes, int width, int height, const QImage& picture, int x, int y);

// The cursor layer at output time t drawn into a picture just large enough
// for it, and where that picture goes (even coordinates, inside the frame).
struct PlacedCursor {
  QImage picture;
  int x = 0;
  int y = 0;
};
std::optional<PlacedCursor> cursor_picture_at(const composition::CursorContext& context, int width, int height,
                                              double t);

// What the reader of the plan's frames is opened with.
encoder::EncoderSettings recording_reader_settings(const EncodePlan& plan);

// Encodes the export from the recording's frames, read by `reader` (opened
// with recording_reader_settings), with the cursor drawn over them.
std::expected<void, std::string> encode_recording_with_cursor(const EncodePlan& plan, const EncoderTools& tools,
                                                              RecordingFrameReader reader,
                                                              const ExportRenderContext& context,
                                                              const std::filesystem::path& output,
                                                              const ProgressCallback& progress,
                                                              const CancelCheck& cancel);

}  // namespace marvokel::video_export
