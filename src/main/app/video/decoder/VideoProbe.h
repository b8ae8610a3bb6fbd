#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace marvokel::decoder {

// What FFmpeg's stream summary says about a movie. `width` and `height` are
// the display size (pixel aspect and rotation applied), never 0 in a probe
// that succeeded.
struct VideoProbe {
  double duration = 0.0;
  double frame_rate = 60.0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool has_audio = false;
  // Only the decoder thread and its frame streams use these two. The
  // picture's time 0 on the file's own time line: its first frame when FFmpeg
  // decodes one, else the file's start. `duration` is counted from there.
  double start_time = 0.0;
  bool needs_scale = false;  // a pixel-aspect correction changed the size
  // The video stream is a still (a music file's cover art), not a movie.
  bool attached_picture = false;

  bool operator==(const VideoProbe&) const = default;
};

// Beyond this many pixels after a pixel-aspect correction the probe fails.
inline constexpr std::uint64_t kMaxCorrectedPixels = 134'217'728;

// 1 / frame_rate when that is positive and finite, else 1/60 s.
double frame_duration(const VideoProbe& probe);

// Parses the summary FFmpeg prints for the file, and the time showinfo gives
// the first decoded frame when the text has it; nothing when it names no
// usable video stream.
std::optional<VideoProbe> parse_probe_output(std::string_view summary);

// The arguments of the probe run: the summary, then the first frame decoded
// through showinfo on the file's own time line, as the frame streams see it.
std::vector<std::string> probe_arguments(const std::filesystem::path& input);

// Runs FFmpeg on the file (supervised, 10 s) and parses what it prints.
std::optional<VideoProbe> probe_video(const std::filesystem::path& ffmpeg, const std::filesystem::path& input);

// The first audio stream of a file as the summary names it.
struct SoundFormat {
  std::uint32_t sample_rate = 0;  // 0 when the summary does not say
  std::string layout;             // "stereo", "mono", "5.1", "5.1(side)", "3 channels" ...
  std::uint32_t audio_streams = 1;  // of the file; only the first is decoded
  bool operator==(const SoundFormat&) const = default;
};

// From the summary of "-hide_banner -i <file>"; nothing without an audio stream.
std::optional<SoundFormat> parse_sound_format(std::string_view summary);

// Runs FFmpeg on the file (supervised, 10 s) and reads its first audio stream.
std::optional<SoundFormat> probe_sound(const std::filesystem::path& ffmpeg, const std::filesystem::path& input);

}  // namespace marvokel::decoder
