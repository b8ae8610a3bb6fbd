#pragma once

#include <dirent.h>
#include <unistd.h>

#include <QImage>
#include <QColor>

#include <chrono>
#include <cmath>
#include <thread>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "app/video/export/EncodeLoop.h"
#include "support/CommandOutput.h"

// Synthetic inputs and outside checks for export tests.
namespace marvokel::video_export::test_support {

// A frame of one colour per index, premultiplied RGBA as the compositor gives.
inline QImage solid_frame(int width, int height, int index) {
  QImage image(width, height, QImage::Format_RGBA8888_Premultiplied);
  image.fill(QColor::fromHsv((index * 37) % 360, 200, 220));
  return image;
}

// solid_frame at `rate` frames a second, for an export's frame source.
inline FrameSource solid_frames(int width, int height, std::uint32_t rate) {
  return [=](double t) -> std::expected<QImage, std::string> {
    return solid_frame(width, height, static_cast<int>(std::lround(t * rate)));
  };
}

// Noise that an encoder cannot squeeze: bitrates then show in the file size.
inline QImage noise_frame(int width, int height, std::uint32_t seed) {
  QImage image(width, height, QImage::Format_RGBA8888_Premultiplied);
  std::uint32_t state = seed * 2654435761u + 1;
  for (int y = 0; y < height; ++y) {
    uchar* row = image.scanLine(y);
    for (int x = 0; x < width * 4; ++x) {
      state = state * 1664525u + 1013904223u;
      row[x] = (x % 4 == 3) ? 255 : static_cast<uchar>(state >> 24);
    }
  }
  return image;
}

// A 440 Hz tone, 48 kHz stereo.
inline std::vector<std::int16_t> tone(double seconds) {
  const auto frames = static_cast<std::size_t>(seconds * 48000);
  std::vector<std::int16_t> samples(frames * 2);
  for (std::size_t i = 0; i < frames; ++i)
    samples[i * 2] = samples[i * 2 + 1] = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 440 * i / 48000.0));
  return samples;
}

// Whole samples as the mix an encode reads.
inline std::shared_ptr<audio::MixStream> sound_of(std::vector<std::int16_t> samples) {
  const double seconds = static_cast<double>(samples.size() / 2) / 48000;
  const std::size_t count = samples.size();
  return std::make_shared<audio::MixStream>(
      std::vector<audio::MixInput>{{std::make_shared<const audio::PcmStore>(std::move(samples)), 0, count, 1.0, 0}},
      seconds);
}

inline std::string probe(const std::filesystem::path& file, const std::string& args) {
  return test::command_output("ffprobe -v error " + args + " -of csv=p=0 '" + file.string() + "'").out;
}

// The ids of this process's living children (zombies included).
inline std::vector<pid_t> child_pids() {
  std::vector<pid_t> out;
  DIR* dir = ::opendir("/proc");
  if (!dir) return out;
  while (auto* entry = ::readdir(dir)) {
    const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
    if (pid <= 0) continue;
    std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    int ppid = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == ::getpid()) out.push_back(pid);
  }
  ::closedir(dir);
  return out;
}

// True once no child is left; decoder threads end their FFmpeg streams
// shortly after their last handle is gone.
inline bool children_gone_within(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!child_pids().empty()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace marvokel::video_export::test_support
