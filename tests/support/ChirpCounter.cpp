#include "support/ChirpCounter.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <sstream>

#include <fmt/format.h>

#include <gtest/gtest.h>

#include "support/CommandOutput.h"
#include "support/MediaFixtures.h"

namespace marvokel::test {

namespace {

constexpr int kSoundRate = 48000;
constexpr std::size_t kWindow = 1920;  // 40 ms
constexpr std::size_t kTransform = 8192;
// Bars are read from a copy scaled to this many pixels per bar.
constexpr int kBarPixels = 4;

void fft(std::vector<std::complex<double>>& a) {
  const std::size_t n = a.size();
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const double angle = -2 * std::numbers::pi / static_cast<double>(len);
    const std::complex<double> step(std::cos(angle), std::sin(angle));
    for (std::size_t i = 0; i < n; i += len) {
      std::complex<double> w(1);
      for (std::size_t k = 0; k < len / 2; ++k) {
        const auto u = a[i + k], v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
        w *= step;
      }
    }
  }
}

}  // namespace

std::string counter_picture(int width, int height, int frame_rate, double seconds) {
  // Bar b (from the left) is white when bit b of the frame number is set.
  return fmt::format(
      "color=c=black:s={}x{}:r={}:d={},format=gray,"
      "geq=lum='if(mod(floor(N/pow(2,floor(X*{}/W))),2),235,16)',format=yuv420p",
      width, height, frame_rate, seconds, kCounterBits);
}

std::string chirp_sound(int sample_rate, const std::string& channel_layout, double seconds) {
  return fmt::format("aevalsrc='0.3*sin(2*PI*({}*t+{}*t*t))':s={}:d={},aformat=channel_layouts={}", kChirpFrom,
                     kChirpRate / 2, sample_rate, seconds, channel_layout);
}

std::string high_chirp_sound(int sample_rate, double seconds) {
  return fmt::format("aevalsrc='0.3*sin(2*PI*({}*t+{}*t*t))':s={}:d={},aformat=channel_layouts=stereo", kHighChirpFrom,
                     kChirpRate / 2, sample_rate, seconds);
}

bool make_counter_chirp_movie(const std::filesystem::path& out, int frame_rate, int sample_rate,
                              const std::string& channel_layout, const std::string& video_codec,
                              const std::string& audio_codec, double seconds, double sound_delay,
                              const std::string& second_sound) {
  // A late sound is moved by its input's offset, an early one by the picture's.
  const std::string picture_offset = sound_delay < 0 ? fmt::format("-itsoffset {} ", -sound_delay) : "";
  const std::string sound_offset = sound_delay > 0 ? fmt::format("-itsoffset {} ", sound_delay) : "";
  return make_media(out, picture_offset + "-f lavfi -i " +
                             shell_quote(counter_picture(320, 240, frame_rate, seconds)) + " " + sound_offset +
                             "-f lavfi -i " + shell_quote(chirp_sound(sample_rate, channel_layout, seconds)) +
                             (second_sound.empty() ? "" : " -f lavfi -i " + shell_quote(second_sound)) +
                             " -map 0:v -map 1:a" + (second_sound.empty() ? "" : " -map 2:a") + " " + video_codec +
                             " " + audio_codec);
}

std::vector<CountedFrame> counted_frames(const std::filesystem::path& movie) {
  const std::string quoted = shell_quote(movie.string());
  const auto times = command_output("ffprobe -v error -select_streams v:0 -show_entries frame=pts_time -of csv=p=0 " +
                                    quoted);
  const int width = kCounterBits * kBarPixels;
  const auto pixels = command_output(fmt::format(
      "ffmpeg -v error -nostdin -i {} -map 0:v:0 -fps_mode passthrough -vf scale={}:2:flags=area,format=gray "
      "-f rawvideo -",
      quoted, width));
  std::vector<CountedFrame> frames;
  std::istringstream lines(times.out);
  const std::size_t frame_bytes = static_cast<std::size_t>(width) * 2;
  std::size_t index = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.empty()) continue;
    CountedFrame frame;
    frame.time = std::strtod(line.c_str(), nullptr);
    if ((index + 1) * frame_bytes <= pixels.out.size()) {
      const auto* row = reinterpret_cast<const unsigned char*>(pixels.out.data()) + index * frame_bytes;
      int number = 0;
      bool clear = true;
      for (int bit = 0; bit < kCounterBits; ++bit) {
        const int luma = row[bit * kBarPixels + kBarPixels / 2];
        // Between the two levels the bar cannot be told.
        if (luma > 70 && luma < 180) clear = false;
        if (luma >= 180) number |= 1 << bit;
      }
      if (clear) frame.number = number;
    }
    frames.push_back(frame);
    ++index;
  }
  return frames;
}

std::vector<float> mono_sound(const std::filesystem::path& file) {
  const auto out = command_output(fmt::format("ffmpeg -v error -nostdin -i {} -map 0:a:0 -f s16le -ac 1 -ar {} -",
                                              shell_quote(file.string()), kSoundRate));
  const std::size_t count = out.out.size() / 2;
  std::vector<std::int16_t> samples(count);
  std::memcpy(samples.data(), out.out.data(), count * 2);
  std::vector<float> sound(count);
  for (std::size_t i = 0; i < count; ++i) sound[i] = static_cast<float>(samples[i]) / 32768.0f;
  return sound;
}

std::optional<double> chirp_time_at(const std::vector<float>& sound, double at, double from) {
  const auto centre = static_cast<std::ptrdiff_t>(std::llround(at * kSoundRate));
  const std::ptrdiff_t first = centre - static_cast<std::ptrdiff_t>(kWindow / 2);
  if (first < 0 || first + static_cast<std::ptrdiff_t>(kWindow) > static_cast<std::ptrdiff_t>(sound.size()))
    return std::nullopt;
  std::vector<std::complex<double>> a(kTransform);
  for (std::size_t i = 0; i < kWindow; ++i) {
    const double weight = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / (kWindow - 1));
    a[i] = sound[static_cast<std::size_t>(first) + i] * weight;
  }
  fft(a);
  // The chirp's band: from its start to 1800 Hz above it (12 s of rise).
  const double bin = static_cast<double>(kSoundRate) / kTransform;
  const auto low = static_cast<std::size_t>(std::max(2.0, (from - 100) / bin));
  const auto high = static_cast<std::size_t>((from + 1900) / bin);
  std::size_t peak = low;
  for (std::size_t k = low; k <= high; ++k)
    if (std::abs(a[k]) > std::abs(a[peak])) peak = k;
  // A full-scale sine of amplitude 0.3 peaks near 0.3 * kWindow / 4 under the
  // window; a tenth of that is quiet.
  if (std::abs(a[peak]) < 0.03 * kWindow / 4) return std::nullopt;
  // A parabola through the log magnitudes around the peak.
  const double l = std::log(std::abs(a[peak - 1]) + 1e-12), c = std::log(std::abs(a[peak]) + 1e-12),
               r = std::log(std::abs(a[peak + 1]) + 1e-12);
  const double denominator = l - 2 * c + r;
  const double shift = denominator != 0 ? 0.5 * (l - r) / denominator : 0;
  const double frequency = (static_cast<double>(peak) + shift) * kSoundRate / kTransform;
  return (frequency - from) / kChirpRate;
}

}  // namespace marvokel::test
