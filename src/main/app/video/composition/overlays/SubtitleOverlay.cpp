#include "app/video/composition/overlays/SubtitleOverlay.h"

#include <algorithm>
#include <QPainterPath>

#include "app/render/RasterCanvas.h"
#include "app/render/Shapes.h"
#include "app/video/composition/overlays/OverlayText.h"

namespace marvokel::composition {

namespace {
constexpr double kBoxPaddingX = 96;
constexpr double kBoxSideMargin = 80;
constexpr double kUpcomingAlphaFactor = 0.35;
constexpr double kUpcomingAlphaFloor = 0.25;

std::string join(std::span<const std::string> tokens) {
  std::string out;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (i > 0) out += ' ';
    out += tokens[i];
  }
  return out;
}
}  // namespace

std::optional<SpokenTokens> spoken_tokens_at(const subtitles::SubtitleData& data, double u) {
  for (const auto& seg : data.segments) {
    const bool has_words = seg.words && !seg.words->empty();
    const double s = has_words ? seg.words->front().start : seg.start;
    if (!(s <= u && u <= seg.end)) continue;
    SpokenTokens result;
    if (has_words) {
      for (const auto& word : *seg.words) result.tokens.push_back(word.text);
      for (const auto& word : *seg.words) {
        if (!(word.start <= u)) break;
        ++result.spoken;
      }
    } else {
      std::string_view text = seg.text;
      while (!text.empty()) {
        const auto space = text.find(' ');
        const auto piece = text.substr(0, space);
        if (!piece.empty()) result.tokens.emplace_back(piece);
        if (space == std::string_view::npos) break;
        text.remove_prefix(space + 1);
      }
      result.spoken = result.tokens.size();
    }
    if (result.tokens.empty()) return std::nullopt;
    return result;
  }
  return std::nullopt;
}

std::vector<SubtitleLine> wrap_subtitle_tokens(std::span<const std::string> tokens, double limit,
                                               const std::function<double(std::string_view)>& measure) {
  std::vector<SubtitleLine> lines;
  SubtitleLine line;
  for (const auto& token : tokens) {
    std::string candidate = line.text.empty() ? token : line.text + " " + token;
    if (measure(candidate) > limit && !line.text.empty()) {
      lines.push_back(std::move(line));
      line = SubtitleLine{token, {token}};
    } else {
      line.text = std::move(candidate);
      line.tokens.push_back(token);
    }
  }
  if (!line.text.empty() || !line.tokens.empty()) lines.push_back(std::move(line));
  return lines;
}

void drop_subtitle_lines(std::vector<SubtitleLine>& lines) {
  lines.clear();
  lines.shrink_to_fit();
}

std::optional<double> subtitle_zone_top(const subtitles::SubtitleData* data, const model::SubtitleStyle& style,
                                        double output_height) {
  if (data == nullptr || !style.visible || data->segments.empty() || style.position != "bottom") return std::nullopt;
  const double fs = font_size_for(style.font_size);
  return output_height - kOverlayMargin - (fs * kLineHeightFactor + 2 * kOverlayInset);
}

void draw_subtitles(canvas::RasterCanvas& canvas, const subtitles::SubtitleData& data,
                    const model::SubtitleStyle& style, std::span<const video_export::TimeMapEntry> time_map,
                    double tl, double output_width, double output_height) {
  if (!style.visible || data.segments.empty()) return;
  const auto u = video_export::output_to_source_time(time_map, tl);
  if (!u) return;
  const auto spoken = spoken_tokens_at(data, *u);
  if (!spoken) return;

  const double fs = font_size_for(style.font_size);
  auto measure = [fs](std::string_view text) { return overlay_text_width(text, fs); };
  auto lines = wrap_subtitle_tokens(spoken->tokens, output_width - kSubtitleSideReserve, measure);

  const double lh = fs * kLineHeightFactor;
  const double bh = lh * static_cast<double>(lines.size()) + 2 * kOverlayInset;
  double max_width = 0;
  for (const auto& line : lines) max_width = std::max(max_width, measure(line.text));
  const double top = style.position == "top" ? kOverlayMargin : output_height - kOverlayMargin - bh;

  canvas.save();
  const bool light = style.background_color == "light";
  if (style.background_color != "none") {
    const double bw = std::min(max_width + kBoxPaddingX, output_width - kBoxSideMargin);
    const double x = (output_width - bw) / 2;
    if (const auto path = render::rounded_rect_path(float(x), float(top), float(bw), float(bh), float(kOverlayRadius))) {
      canvas.fill_path(*path, light ? canvas::ColorF{1, 1, 1, 1} : canvas::ColorF{0, 0, 0, 1});
    }
  }
  const float tone = light ? 0.0f : 1.0f;
  const double o = std::clamp(style.opacity, 0.0, 1.0);
  const canvas::ColorF upcoming{tone, tone, tone,
                                float(quantize_alpha(std::min(std::max(o * kUpcomingAlphaFactor, kUpcomingAlphaFloor), 1.0)))};
  const canvas::ColorF spoken_color{tone, tone, tone, float(quantize_alpha(o))};

  std::size_t earlier = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto& line = lines[i];
    const double y = top + kOverlayInset + lh / 2 + static_cast<double>(i) * lh;
    const double x = (output_width - measure(line.text)) / 2;
    draw_overlay_text(canvas, line.text, fs, x, y, upcoming, false);
    const std::size_t left = spoken->spoken > earlier ? spoken->spoken - earlier : 0;
    const std::size_t k = std::min(line.tokens.size(), left);
    if (k > 0) {
      draw_overlay_text(canvas, join(std::span(line.tokens).first(k)), fs, x, y, spoken_color, false);
    }
    earlier += line.tokens.size();
  }
  canvas.restore();
  drop_subtitle_lines(lines);
}

}  // namespace marvokel::composition
