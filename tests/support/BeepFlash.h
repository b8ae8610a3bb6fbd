#pragma once

// Beep-and-flash movies: the picture turns white and a 1 kHz tone sounds at
// every whole second for a tenth of a second, so that the offset between sound
// and picture, and where each of them ends, can be read back from any movie
// made of one (an export, a GIF, a recording of one playing).

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/process/ChildProcess.h"

namespace marvokel::test {

inline constexpr double kBeepFlashSeconds = 0.1;

// The lavfi sources of the picture and of the sound, each flash and beep
// `flash` seconds long.
std::string beep_flash_picture(int width, int height, int frame_rate, double seconds,
                               double flash = kBeepFlashSeconds);
std::string beep_flash_sound(int sample_rate, const std::string& channel_layout, double seconds,
                             double flash = kBeepFlashSeconds);

// Encodes a clip: `video_codec` and `audio_codec` are ffmpeg arguments such as
// "-c:v libx264 -pix_fmt yuv420p" and "-c:a aac". Adds a test failure when
// ffmpeg fails.
bool make_beep_flash_movie(const std::filesystem::path& out, int frame_rate, int sample_rate,
                           const std::string& channel_layout, const std::string& video_codec,
                           const std::string& audio_codec, double seconds = 6);

// ffprobe's durations of the first video and audio streams and of the file
// (-1 for what the file does not have or does not say).
struct StreamDurations {
  double video = -1;
  double audio = -1;
  double file = -1;
};
StreamDurations stream_durations(const std::filesystem::path& movie);

// Width and height of the first video stream (0 x 0 when unreadable).
struct PictureSize {
  int width = 0;
  int height = 0;
  bool operator==(const PictureSize&) const = default;
};
PictureSize picture_size(const std::filesystem::path& movie);

// Each frame of a movie, in order: its time and whether it is bright (its
// mean luma above the middle between the darkest and the brightest frame).
// All dark when nothing flashes.
struct LitFrame {
  double time = 0;
  bool bright = false;
};
std::vector<LitFrame> lit_frames(const std::filesystem::path& movie);

// Where the picture turns bright: the times of bright frames after a dark one
// (or first).
std::vector<double> flash_times(const std::filesystem::path& movie);
std::vector<double> flash_times(const std::vector<LitFrame>& frames);

// The sound of a file, read as 48 kHz mono.
struct SoundMarks {
  std::vector<double> onsets;  // where it sounds after 0.2 s of quiet (or at the start)
  double end = 0;              // where the last sound stops
};
SoundMarks sound_marks(const std::filesystem::path& file);

// A beep-and-flash clip playing for as long as this lives: ffplay shows it in
// the display's top left corner and plays it into the default sound output.
// Its flashes last 0.3 s, so that a recorder that drops frames on a loaded
// machine still catches each of them; it shows every frame, late rather
// than never.
class BeepFlashPlayer {
 public:
  BeepFlashPlayer();
  bool running();

 private:
  std::optional<process::ChildProcess> child_;  // killed and reaped when dropped
};

}  // namespace marvokel::test
