#pragma once

#include <cstdint>
#include <vector>

#include "app/editor/annotations/Annotation.h"

namespace marvokel::preview_raster {

// How an annotation enters a layer.
enum class LayerItemKind : std::uint8_t {
  Draw = 0,           // the annotation as it looks
  BlackoutCover = 1,  // a "blackout" redaction's rectangle, filled black
};

struct LayerItem {
  LayerItemKind kind = LayerItemKind::Draw;
  const editor::Annotation* annotation = nullptr;
};

using LayerItems = std::vector<LayerItem>;

}  // namespace marvokel::preview_raster
