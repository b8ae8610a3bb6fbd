#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/editor/window/PersistedEditorState.h"

// Where attached image layers go around the screenshot: shared by the stage,
// the export, the canvas and the preview raster.
namespace marvokel::window {

using LayerEdge = editor::AttachEdge;

struct LayerRecord {
  std::string id;
  double natural_width = 0;
  double natural_height = 0;
  LayerEdge edge = LayerEdge::Self;
};

struct PlacedLayer {
  std::string id;
  double x = 0, y = 0, width = 0, height = 0;
  bool operator==(const PlacedLayer&) const = default;
};

struct LayerLayout {
  std::vector<PlacedLayer> layers;
  double base_x = 0, base_y = 0;
  double base_width = 0, base_height = 0;
  double total_width = 0, total_height = 0;
};

// Side layers take the base box's height, top and bottom ones its width;
// several on one edge stack outwards in list order. The whole is shifted so
// that nothing lies left of or above 0.
LayerLayout layout_layers(const std::vector<LayerRecord>& layers, double base_width, double base_height,
                          double spacing, double inset);
// The frame bar height is added to every layer's natural height and to the base height first.
LayerLayout layout_layers_offset(std::vector<LayerRecord> layers, double base_width, double base_height,
                                 double spacing, double inset, double bar_height);
LayerLayout layout_layers_no_inset(const std::vector<LayerRecord>& layers, double base_width, double base_height,
                                   double spacing);

std::vector<LayerRecord> layer_records(const std::vector<editor::ImageLayer>& layers);

}  // namespace marvokel::window
