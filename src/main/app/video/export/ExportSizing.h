#pragma once

#include <cstdint>
#include <string_view>

// The numbers of an export: output size, frame rate, frame count, bitrate,
// GIF frame delays. Pure arithmetic.
namespace marvokel::video_export {

inline constexpr std::uint32_t kMaxOutputSide = 4096;
inline constexpr std::uint64_t kMaxOutputPixels = 8847360;
inline constexpr std::uint32_t kDefaultFrameRate = 60;

struct OutputSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  double render_scale = 1;  // output height / canvas height
};

// The output frame size for a canvas and the export's resolution text: the
// target height kept at the canvas aspect, even sides, within the limits.
OutputSize output_size(std::uint32_t canvas_width, std::uint32_t canvas_height, std::string_view resolution);

// The export's frame rate text: an unsigned decimal (optional "+"), 60 when
// it does not read, 1 for 0.
std::uint32_t parse_frame_rate(std::string_view text);

// Enough frames at `frame_rate` to cover `duration` seconds; at least 1.
std::uint64_t frame_count(double duration, std::uint32_t frame_rate);

// The video bitrate (bits per second) for a quality preset; a camera costs a
// little more.
std::uint32_t video_bitrate(std::string_view preset, std::uint32_t width, std::uint32_t height,
                            std::uint32_t frame_rate, bool has_camera);

// The delay of GIF frame `index` in hundredths of a second: the differences
// of rounded running times, so the delays never drift.
std::uint32_t gif_frame_delay(std::uint64_t index, std::uint32_t frame_rate);
// The delay of the last frame, `index`, that ends the GIF at `duration`
// seconds (rounded to hundredths, at least one hundredth after the frame's
// start): N frames at F may run up to a frame longer than the edit.
std::uint32_t gif_delay_to_end(std::uint64_t index, std::uint32_t frame_rate, double duration);

// The directly written GIF's size: at most the GIF width, canvas aspect kept.
OutputSize direct_gif_size(std::uint32_t canvas_width, std::uint32_t canvas_height, std::uint32_t gif_width);

// How the file is written: an MP4; a GIF that FFmpeg converts from an MP4 at
// the output size; a GIF written frame by frame.
enum class ExportedKind : std::uint8_t { mp4, gif_through_ffmpeg, gif_direct };

// The picture size of the file an export writes. FFmpeg scales the
// intermediate MP4 to `gif_width` wide (also up) and rounds the height as its
// "-1" does: to the nearest, halves up.
OutputSize exported_file_size(std::uint32_t canvas_width, std::uint32_t canvas_height, std::string_view resolution,
                              ExportedKind kind, std::uint32_t gif_width);

// Round half away from zero into [0, 2^32 - 1]; NaN gives 0.
std::uint32_t round_to_u32(double value);

}  // namespace marvokel::video_export
