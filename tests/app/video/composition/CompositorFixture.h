#pragma once

#include <QImage>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/video/composition/VideoCompositor.h"
#include "app/video/timemap/TimeMap.h"

// Small known inputs for composing frames and reading their pixels.
namespace marvokel::composition::test {

using Rgba = std::array<int, 4>;  // premultiplied bytes

inline constexpr Rgba kRed{255, 0, 0, 255};
inline constexpr Rgba kGreen{0, 255, 0, 255};
inline constexpr Rgba kBlue{0, 0, 255, 255};

// A picture of one colour (straight RGBA bytes) in the given format.
QImage solid(int width, int height, Rgba color, QImage::Format format = QImage::Format_RGBA8888_Premultiplied);

// Left half one colour, right half another.
QImage halves(int width, int height, Rgba left, Rgba right);

// The premultiplied RGBA bytes of a composed picture's pixel.
Rgba pixel(const QImage& image, int x, int y);

// Every channel within `tolerance`.
bool near(const Rgba& a, const Rgba& b, int tolerance = 2);
std::string describe(const Rgba& c);

// A project of a 40 × 30 recording with the wallpaper off and one clip of 10 s.
CompositorInput small_input();

// The frame composed at `t`; a failure fails the test and gives a null image.
QImage render(VideoCompositor& compositor, const FrameSources& sources, double t);

// The time map of one untrimmed clip of `length` seconds at normal speed.
inline std::vector<video_export::TimeMapEntry> identity_map(double length) {
  model::Segment clip;
  clip.id = "c";
  clip.original_start = 0;
  clip.original_end = length;
  clip.trim_max_end = length;
  const std::vector clips{clip};
  return video_export::build_time_map(clips);
}

// Frame the editor would pass for a given screen and camera.
FrameSources sources(std::optional<QImage> screen, std::optional<QImage> camera = std::nullopt);

}  // namespace marvokel::composition::test
