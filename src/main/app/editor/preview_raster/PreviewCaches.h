#pragma once

#include <QImage>
#include <QRectF>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include "app/editor/image_tiles/UiImage.h"
#include "app/editor/preview_raster/PreviewLayer.h"

namespace marvokel::preview_raster {

// Key of a group layer: the base image's id and the pass index (0, 1 or 2).
struct GroupLayerKey {
  std::optional<std::uint64_t> base_image_id;
  std::uint8_t pass = 0;
  friend bool operator==(const GroupLayerKey&, const GroupLayerKey&) = default;
};

struct GroupLayerKeyHash {
  std::size_t operator()(const GroupLayerKey& key) const {
    return std::hash<std::uint64_t>{}(key.base_image_id.value_or(0) * 4 + key.pass + (key.base_image_id ? 3 : 0));
  }
};

// A drawn group: the pixmap is kept with the screen image so that appended
// items can be drawn onto it without redrawing the group.
struct GroupLayerEntry {
  QImage pixmap;  // premultiplied RGBA
  std::vector<std::uint64_t> item_hashes;
  ui_image::SharedUiImage image;
  double px0 = 0, py0 = 0;
  std::uint32_t pixel_width = 0, pixel_height = 0;
  QRectF rect;  // document units
  double scale = 1;
  std::uint64_t context_hash = 0;
  std::uint64_t content_hash = 0;
  std::uint64_t last_use = 0;
};

// A single-annotation raster or halo, placed relative to the annotation's
// origin point.
struct AnnotationRasterEntry {
  ui_image::SharedUiImage image;
  double x = 0, y = 0, width = 0, height = 0;
  std::uint64_t last_use = 0;
};

struct SampledLayerEntry {
  PreviewLayer layer;
  std::uint64_t last_use = 0;
};

using GroupLayerStore = std::unordered_map<GroupLayerKey, GroupLayerEntry, GroupLayerKeyHash>;
using AnnotationRasterStore = std::unordered_map<std::uint64_t, AnnotationRasterEntry>;
using SampledLayerStore = std::unordered_map<std::uint64_t, SampledLayerEntry>;
using RetiredImages = std::vector<ui_image::SharedUiImage>;

// Entries unused for more paints than these are evicted at the end of a paint.
inline constexpr std::uint64_t kGroupMaxAge = 3;
inline constexpr std::uint64_t kRasterMaxAge = 3;
inline constexpr std::uint64_t kSettledEvictAge = 4;
inline constexpr std::uint64_t kLiveEvictAge = 1;

// The current UI thread's stores, made on first use and dropped with the
// thread. Each accessor hands out the one store of its kind.
GroupLayerStore& cache_slot_a();
AnnotationRasterStore& cache_slot_b();
SampledLayerStore& cache_slot_c();  // live sampled layers
SampledLayerStore& cache_slot_d();  // settled sampled layers
RetiredImages& cache_slot_e();
// Incremented at the start of every preview paint on this thread.
std::uint64_t& paint_counter();

// Age of an entry last used at `last_use` (0 when the counter is behind).
std::uint64_t age_of(std::uint64_t last_use);

// Drops entries past their age; their images join the retired images.
void evict_stale_entries();
// Releases every retired image. Screen images are released by their
// reference count here; this is where they leave the screen's caches.
void release_retired_images();

// The idle memory reclaim: every store emptied, images released at once.
void reclaim_caches();
// The stores whose rasters are drawn for one scale factor (groups and single
// annotations) emptied: the window's scale changed.
void clear_scaled_caches();

// What the editor's release path takes out of the stores whole.
struct TakenCaches {
  GroupLayerStore groups;
  AnnotationRasterStore rasters;
  SampledLayerStore live;
  SampledLayerStore settled;
  RetiredImages retired;
};
TakenCaches take_caches();

}  // namespace marvokel::preview_raster
