#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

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

// The cursor layer at output time t drawn into a picture just large enough
// for it, and where that picture goes (even coordinates, inside the frame).
struct PlacedCursor {
  QImage picture;
  int x = 0;
  int y = 0;
};

// The recording's frames in output order (frame i shows the movie at
// i / frame rate), read from an FFmpeg child that dies with it.
class RecordingFrameReader {
 public:
  static std::expected<RecordingFrameReader, std::string> open(const std::filesystem::path& ffmpeg,
                                                               const std::filesystem::path& movie,
                                                               const encoder::EncoderSettings& settings,
                                                               std::uint64_t frame_count);

  // Passes the next frame on into the pipe `sink` with the cursor blended
  // into it. Only the rows the cursor covers (of each plane) are read into
  // `rows` and written back; every other byte goes from the decoder's pipe
  // into the sink's inside the kernel. A frame without a cursor passes whole.
  std::expected<void, std::string> pass_next(int sink, const std::optional<PlacedCursor>& cursor,
                                             std::vector<std::uint8_t>& rows);

 private:
  RecordingFrameReader(process::ChildProcess child, int width, int height)
      : child_(std::move(child)), width_(width), height_(height) {}

  process::ChildProcess child_;  // killed and reaped when dropped
  int width_ = 0;
  int height_ = 0;
};

// The same for one frame of width x height read from the pipe `source`.
// Errors: "the recording could not be decoded" when the source ends or fails,
// "FFmpeg input failed: {}" when the sink does.
std::expected<void, std::string> pass_frame_with_cursor(int source, int sink, int width, int height,
                                                        const std::optional<PlacedCursor>& cursor,
                                                        std::vector<std::uint8_t>& rows);

// The planes of a planar 4:2:0 frame: luma, then blue and red chroma.
enum class Plane { luma, blue, red };

// Blends a premultiplied RGBA picture (Format_RGBA8888_Premultiplied) into
// one plane of a planar 4:2:0 BT.709 limited-range frame of width x height,
// the picture's top-left pixel at (x, y), both even. `rows` holds the
// plane's rows from `first_row` on; the parts of the picture outside them or
// outside the frame are left out. Chroma is averaged over each 2 x 2 block.
void blend_into_plane(Plane plane, std::span<std::uint8_t> rows, int first_row, int width, int height,
                      const QImage& picture, int x, int y);

// The cursor layer at output time t drawn and placed; nothing where it draws nothing.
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
