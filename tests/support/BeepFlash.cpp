#include "support/BeepFlash.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <ranges>
#include <sstream>

#include <fmt/format.h>

#include <gtest/gtest.h>

#include "common/process/FindProgram.h"
#include "support/CommandOutput.h"
#include "support/MediaFixtures.h"

namespace marvokel::test {

namespace {

constexpr int kSoundRate = 48000;
constexpr std::size_t kBlock = 96;          // 2 ms
constexpr std::int16_t kLoud = 1000;        // the tone peaks near 4096
constexpr std::size_t kQuietBlocks = 100;   // 0.2 s before an onset

double number_or(const std::string& text, double fallback) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  return end != text.c_str() ? value : fallback;
}

std::vector<std::string> csv_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

std::string beep_flash_picture(int width, int height, int frame_rate, double seconds, double flash) {
  return fmt::format(
      "color=c=black:s={}x{}:r={}:d={},drawbox=x=0:y=0:w=iw:h=ih:c=white:t=fill:enable='lt(mod(t,1),{})'", width,
      height, frame_rate, seconds, flash);
}

std::string beep_flash_sound(int sample_rate, const std::string& channel_layout, double seconds, double flash) {
  // Evaluated per sample: a filter's enable switch would move the beeps to
  // its frame boundaries (23 ms at 44.1 kHz).
  return fmt::format("aevalsrc='if(lt(mod(t,1),{}),0.125*sin(2*PI*1000*t),0)':s={}:d={},aformat=channel_layouts={}",
                     flash, sample_rate, seconds, channel_layout);
}

bool make_beep_flash_movie(const std::filesystem::path& out, int frame_rate, int sample_rate,
                           const std::string& channel_layout, const std::string& video_codec,
                           const std::string& audio_codec, double seconds) {
  return make_media(out, "-f lavfi -i " + shell_quote(beep_flash_picture(320, 240, frame_rate, seconds)) +
                             " -f lavfi -i " + shell_quote(beep_flash_sound(sample_rate, channel_layout, seconds)) +
                             " -map 0:v -map 1:a " + video_codec + " " + audio_codec);
}

StreamDurations stream_durations(const std::filesystem::path& movie) {
  StreamDurations durations;
  const auto streams = command_output("ffprobe -v error -show_entries stream=codec_type,duration -of csv=p=0 " +
                                      shell_quote(movie.string()));
  for (const std::string& line : csv_lines(streams.out)) {
    const auto comma = line.find(',');
    if (comma == std::string::npos) continue;
    const std::string type = line.substr(0, comma);
    const double value = number_or(line.substr(comma + 1), -1);
    if (type == "video" && durations.video < 0) durations.video = value;
    if (type == "audio" && durations.audio < 0) durations.audio = value;
  }
  const auto file = command_output("ffprobe -v error -show_entries format=duration -of csv=p=0 " +
                                   shell_quote(movie.string()));
  durations.file = number_or(file.out, -1);
  return durations;
}

PictureSize picture_size(const std::filesystem::path& movie) {
  const auto out = command_output("ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0 " +
                                  shell_quote(movie.string()));
  PictureSize size;
  if (std::sscanf(out.out.c_str(), "%d,%d", &size.width, &size.height) != 2) return {};
  return size;
}

std::vector<LitFrame> lit_frames(const std::filesystem::path& movie) {
  const std::string graph = "movie=" + shell_quote(movie.string()) + ",signalstats";
  const auto out = command_output("ffprobe -v error -f lavfi -i " + shell_quote(graph) +
                                  " -show_entries frame=pts_time:frame_tags=lavfi.signalstats.YAVG -of csv=p=0");
  std::vector<std::pair<double, double>> frames;  // time, mean luma
  for (const std::string& line : csv_lines(out.out)) {
    const auto comma = line.find(',');
    if (comma == std::string::npos) continue;
    frames.emplace_back(number_or(line.substr(0, comma), 0), number_or(line.substr(comma + 1), 0));
  }
  std::vector<LitFrame> lit;
  if (frames.empty()) return lit;
  const auto [low, high] = std::ranges::minmax(frames | std::views::values);
  const bool flashes = high - low >= 20;
  const double middle = (low + high) / 2;
  for (const auto& [time, luma] : frames) lit.push_back({time, flashes && luma > middle});
  return lit;
}

std::vector<double> flash_times(const std::filesystem::path& movie) { return flash_times(lit_frames(movie)); }

std::vector<double> flash_times(const std::vector<LitFrame>& frames) {
  std::vector<double> flashes;
  for (std::size_t i = 0; i < frames.size(); ++i)
    if (frames[i].bright && (i == 0 || !frames[i - 1].bright)) flashes.push_back(frames[i].time);
  return flashes;
}

SoundMarks sound_marks(const std::filesystem::path& file) {
  const auto out = command_output("ffmpeg -v error -nostdin -i " + shell_quote(file.string()) + " -vn -f s16le -ac 1 -ar " +
                                  std::to_string(kSoundRate) + " -");
  const std::size_t count = out.out.size() / 2;
  std::vector<std::int16_t> samples(count);
  std::memcpy(samples.data(), out.out.data(), count * 2);
  SoundMarks marks;
  std::size_t quiet = kQuietBlocks;  // the start counts as after quiet
  for (std::size_t start = 0; start < count; start += kBlock) {
    const std::size_t end = std::min(count, start + kBlock);
    bool loud = false;
    for (std::size_t i = start; i < end && !loud; ++i) loud = std::abs(static_cast<int>(samples[i])) > kLoud;
    if (!loud) {
      ++quiet;
      continue;
    }
    if (quiet >= kQuietBlocks) marks.onsets.push_back(static_cast<double>(start) / kSoundRate);
    quiet = 0;
    marks.end = static_cast<double>(end) / kSoundRate;
  }
  return marks;
}

BeepFlashPlayer::BeepFlashPlayer() {
  const auto ffplay = process::find_program("ffplay");
  if (!ffplay) {
    ADD_FAILURE() << "ffplay is not installed";
    return;
  }
  process::SpawnOptions options;
  // Every frame shown, however late: ffplay otherwise drops the frames of a
  // whole flash when a busy machine holds it back.
  options.argv = {ffplay->string(), "-loglevel", "quiet", "-noborder", "-noframedrop", "-left", "0", "-top", "0",
                  "-f", "lavfi",
                  beep_flash_picture(640, 480, 30, 600, 0.3) + "[out0];" + beep_flash_sound(48000, "stereo", 600, 0.3) +
                      "[out1]"};
  options.null_stdin = true;
  auto child = process::ChildProcess::spawn(options);
  if (!child) {
    ADD_FAILURE() << "ffplay: " << child.error();
    return;
  }
  child_.emplace(std::move(*child));
}

bool BeepFlashPlayer::running() { return child_ && !child_->wait_for(std::chrono::milliseconds(0)); }

}  // namespace marvokel::test
