#include "app/editor/canvas/StageLayout.h"

#include <algorithm>

#include "app/editor/canvas/BackdropPredicates.h"
#include "app/editor/export/CompositionGeometry.h"

namespace marvokel::editor {

std::optional<StageLayout> stage_layout(const project::WallpaperSettings& p,
                                        const std::vector<window::LayerRecord>& layers, double image_width,
                                        double image_height, double scale,
                                        const std::optional<BalanceMargins>& margins) {
  const bool layered = !layers.empty();
  if (!has_backdrop_or(p, layered)) return std::nullopt;
  const BalanceMargins m = margins.value_or(BalanceMargins{});
  const double content_width = std::max(image_width - (double(m.left) + m.right), 0.0);
  const double content_height = std::max(image_height - (double(m.top) + m.bottom), 0.0);
  const double bar = window::frame_bar_height(p.window_frame.style, scale);
  const double inset = layered ? std::max(p.inset, 0.0) : 0.0;
  const auto layout = window::layout_layers_offset(layers, content_width, content_height, std::max(p.spacing, 0.0),
                                                   inset, layered ? bar : 0);
  const auto outer = window::compose_outer_size(p, layered, layout.total_width, layout.total_height, scale);
  StageLayout out;
  out.width = std::max(round_half_away(outer.width), 1.0);
  out.height = std::max(round_half_away(outer.height), 1.0);
  const double x = round_half_away(outer.image_x) + layout.base_x + inset;
  const double y = round_half_away(outer.image_y) + layout.base_y + inset;
  out.bar = bar;
  out.image_x = x;
  out.image_y = y + bar;
  out.visible_width = content_width;
  out.visible_height = content_height;
  out.source_x = x - m.left;
  out.source_y = y + bar - m.top;
  return out;
}

}  // namespace marvokel::editor
