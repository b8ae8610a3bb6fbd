#include "app/editor/export/LayerLayout.h"

#include <algorithm>
#include <cmath>

namespace marvokel::window {

LayerLayout layout_layers(const std::vector<LayerRecord>& layers, double base_width, double base_height,
                          double spacing, double inset) {
  const double d = 2 * inset;
  const double w0 = base_width + d, h0 = base_height + d;
  double left = 0, right = 0, top = 0, bottom = 0;
  LayerLayout layout;
  for (const auto& layer : layers) {
    if (layer.edge == LayerEdge::Self) continue;
    const double w = layer.natural_width + d, h = layer.natural_height + d;
    if (!(w > 0) || !(h > 0)) continue;
    const bool side = layer.edge == LayerEdge::Left || layer.edge == LayerEdge::Right;
    const double width = side ? std::round(w * h0 / h) : w0;
    const double height = side ? h0 : std::round(h * w0 / w);
    if (!(width > 0) || !(height > 0)) continue;
    PlacedLayer placed{layer.id, 0, 0, width, height};
    switch (layer.edge) {
      case LayerEdge::Left:
        placed.x = -spacing - left - width;
        left += width + spacing;
        break;
      case LayerEdge::Right:
        placed.x = w0 + spacing + right;
        right += width + spacing;
        break;
      case LayerEdge::Top:
        placed.y = -spacing - top - height;
        top += height + spacing;
        break;
      case LayerEdge::Bottom:
        placed.y = h0 + spacing + bottom;
        bottom += height + spacing;
        break;
      case LayerEdge::Self: break;
    }
    layout.layers.push_back(std::move(placed));
  }
  double min_x = 0, min_y = 0, max_x = w0, max_y = h0;
  for (const auto& placed : layout.layers) {
    min_x = std::min(min_x, placed.x);
    min_y = std::min(min_y, placed.y);
    max_x = std::max(max_x, placed.x + placed.width);
    max_y = std::max(max_y, placed.y + placed.height);
  }
  for (auto& placed : layout.layers) {
    placed.x -= min_x;
    placed.y -= min_y;
  }
  layout.base_x = -min_x;
  layout.base_y = -min_y;
  layout.base_width = w0;
  layout.base_height = h0;
  layout.total_width = max_x - min_x;
  layout.total_height = max_y - min_y;
  return layout;
}

LayerLayout layout_layers_offset(std::vector<LayerRecord> layers, double base_width, double base_height,
                                 double spacing, double inset, double bar_height) {
  for (auto& layer : layers) layer.natural_height += bar_height;
  return layout_layers(layers, base_width, base_height + bar_height, spacing, inset);
}

LayerLayout layout_layers_no_inset(const std::vector<LayerRecord>& layers, double base_width, double base_height,
                                   double spacing) {
  return layout_layers(layers, base_width, base_height, spacing, 0);
}

std::vector<LayerRecord> layer_records(const std::vector<editor::ImageLayer>& layers) {
  std::vector<LayerRecord> records;
  records.reserve(layers.size());
  for (const auto& layer : layers) records.push_back({layer.id, layer.natural_width, layer.natural_height, layer.edge});
  return records;
}

}  // namespace marvokel::window
