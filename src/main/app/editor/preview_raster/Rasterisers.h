#pragma once

#include <QRectF>
#include <cstdint>
#include <optional>

#include "app/editor/annotations/Annotation.h"
#include "app/editor/preview_raster/LayerItem.h"
#include "app/editor/preview_raster/PreviewLayer.h"
#include "app/editor/preview_raster/RasterContext.h"

// The three layer rasterisers of the preview: all run on the UI thread during
// paint and keep their results in the thread's preview caches.
namespace marvokel::preview_raster {

std::uint64_t item_hash(const LayerItem& item);
// Hash of what lies beneath, as far as a layer's pixels depend on it.
std::uint64_t context_hash(const RasterContext& context, bool above, bool samples);

// An ordered list of items drawn into one layer at scale 1 (image pixels),
// cached per (base image id, pass); items appended since the last paint are
// drawn onto the cached pixmap. In above mode sampled redactions are left
// out and highlights drawn plainly.
std::optional<PreviewLayer> group_layer(const LayerItems& items, std::optional<std::uint64_t> base_image_id,
                                        std::uint8_t pass, bool above, const RasterContext& context, QRectF clip);

// One annotation drawn relative to its origin point at raster scale R,
// reused wherever the annotation moves. None for redactions.
std::optional<PreviewLayer> single_raster(const editor::Annotation& annotation, double raster_scale);

// One redaction or highlight drawn with what lies beneath it: the source,
// the backdrop, the background colour and the group of pass `beneath`.
std::optional<PreviewLayer> sampled_layer(const editor::Annotation& annotation,
                                          std::optional<std::uint64_t> base_image_id,
                                          std::optional<std::uint8_t> beneath, const RasterContext& context,
                                          double raster_scale, bool live);

// Live blur previews: their pixel budget and lowest scale.
inline constexpr double kLiveBlurMaxPixels = 131072;
inline constexpr double kLiveMinScale = 0.25;

}  // namespace marvokel::preview_raster
