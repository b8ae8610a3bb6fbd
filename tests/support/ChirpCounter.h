#pragma once

// Counter-and-chirp movies: each frame shows its own number in bars (a white
// bar for each set bit) and the sound is a rising chirp whose pitch tells
// when it was made. Any exported frame can so be found in its source, and so
// can the sound heard with it, whatever the edit cut, moved or re-timed.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace marvokel::test {

inline constexpr int kCounterBits = 12;
inline constexpr double kChirpFrom = 300;  // Hz at the sound's own time 0
inline constexpr double kChirpRate = 150;  // Hz per second

// The lavfi sources of the picture and of the sound.
std::string counter_picture(int width, int height, int frame_rate, double seconds);
std::string chirp_sound(int sample_rate, const std::string& channel_layout, double seconds);

// Encodes a clip (codecs as ffmpeg arguments, "-c:v libx264 -pix_fmt
// yuv420p"); its sound starts `sound_delay` seconds after its picture (before
// it when negative). A `second_sound` (a lavfi source) becomes a second audio
// track after the chirp's. Adds a test failure when ffmpeg fails.
bool make_counter_chirp_movie(const std::filesystem::path& out, int frame_rate, int sample_rate,
                              const std::string& channel_layout, const std::string& video_codec,
                              const std::string& audio_codec, double seconds, double sound_delay = 0,
                              const std::string& second_sound = {});

// Each decoded frame of a movie's first video stream: its time and the
// number it shows (none where the bars cannot be read).
struct CountedFrame {
  double time = 0;
  std::optional<int> number;
};
std::vector<CountedFrame> counted_frames(const std::filesystem::path& movie);

// A file's first audio stream, downmixed to 48 kHz mono.
std::vector<float> mono_sound(const std::filesystem::path& file);

// A second chirp, an octave band above the first, for a second source mixed
// with it (a recording's microphone beside its system audio).
inline constexpr double kHighChirpFrom = 2500;
std::string high_chirp_sound(int sample_rate, double seconds);

// The time of the chirp starting at `from` Hz heard in a 40 ms window centred
// at `at` seconds of `sound`: none where that chirp is quiet.
std::optional<double> chirp_time_at(const std::vector<float>& sound, double at, double from = kChirpFrom);

}  // namespace marvokel::test
