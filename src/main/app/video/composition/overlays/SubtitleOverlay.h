#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/video/subtitles/SubtitleData.h"
#include "app/video/timemap/TimeMap.h"
#include "app/windows/video_editor/model/StyleSettings.h"

namespace marvokel::canvas {
class RasterCanvas;
}

// The subtitle box: the segment spoken at the instant, wrapped to the frame,
// its words lighting up as they are spoken.
namespace marvokel::composition {

inline constexpr double kSubtitleSideReserve = 176;  // frame width minus this is the wrap limit

struct SubtitleLine {
  std::string text;
  std::vector<std::string> tokens;
};

// The tokens of the segment covering source time u and how many of them have
// been spoken; none when no segment covers u or it has no tokens.
struct SpokenTokens {
  std::vector<std::string> tokens;
  std::size_t spoken = 0;
};
std::optional<SpokenTokens> spoken_tokens_at(const subtitles::SubtitleData& data, double u);

// Greedy wrap: a token that does not fit starts a new line; a token wider
// than the limit stays alone on its line.
std::vector<SubtitleLine> wrap_subtitle_tokens(std::span<const std::string> tokens, double limit,
                                               const std::function<double(std::string_view)>& measure);

// The wrapped line list is released after drawing.
void drop_subtitle_lines(std::vector<SubtitleLine>& lines);

// Top edge of the bottom subtitle zone the keyboard pills keep clear of: only
// for visible subtitles with segments at position "bottom"; one line assumed.
std::optional<double> subtitle_zone_top(const subtitles::SubtitleData* data, const model::SubtitleStyle& style,
                                        double output_height);

// Draws the subtitle box at timeline time tl on a W × H output, or nothing.
void draw_subtitles(canvas::RasterCanvas& canvas, const subtitles::SubtitleData& data,
                    const model::SubtitleStyle& style, std::span<const video_export::TimeMapEntry> time_map,
                    double tl, double output_width, double output_height);

}  // namespace marvokel::composition
