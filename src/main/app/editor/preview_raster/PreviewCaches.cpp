#include "app/editor/preview_raster/PreviewCaches.h"

#include <utility>

namespace marvokel::preview_raster {

namespace {

struct ThreadCaches {
  std::uint64_t paint_counter = 0;
  GroupLayerStore groups;
  AnnotationRasterStore rasters;
  SampledLayerStore live;
  SampledLayerStore settled;
  RetiredImages retired;
};

ThreadCaches& caches() {
  thread_local ThreadCaches stores;
  return stores;
}

template <typename Map, typename Image>
void evict(Map& map, std::uint64_t max_age, bool at_least, RetiredImages& retired, Image image_of) {
  for (auto it = map.begin(); it != map.end();) {
    const std::uint64_t age = age_of(it->second.last_use);
    if (at_least ? age >= max_age : age > max_age) {
      if (auto image = image_of(it->second)) retired.push_back(std::move(image));
      it = map.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace

GroupLayerStore& cache_slot_a() { return caches().groups; }
AnnotationRasterStore& cache_slot_b() { return caches().rasters; }
SampledLayerStore& cache_slot_c() { return caches().live; }
SampledLayerStore& cache_slot_d() { return caches().settled; }
RetiredImages& cache_slot_e() { return caches().retired; }
std::uint64_t& paint_counter() { return caches().paint_counter; }

std::uint64_t age_of(std::uint64_t last_use) {
  const std::uint64_t now = paint_counter();
  return now > last_use ? now - last_use : 0;
}

void evict_stale_entries() {
  auto& retired = cache_slot_e();
  evict(cache_slot_a(), kGroupMaxAge, false, retired, [](const GroupLayerEntry& e) { return e.image; });
  evict(cache_slot_b(), kRasterMaxAge, false, retired, [](const AnnotationRasterEntry& e) { return e.image; });
  evict(cache_slot_d(), kSettledEvictAge, true, retired, [](const SampledLayerEntry& e) { return e.layer.image; });
  evict(cache_slot_c(), kLiveEvictAge, true, retired, [](const SampledLayerEntry& e) { return e.layer.image; });
}

void release_retired_images() { cache_slot_e().clear(); }

void reclaim_caches() {
  cache_slot_d().clear();
  cache_slot_b().clear();
  cache_slot_c().clear();
  cache_slot_a().clear();
  cache_slot_e().clear();
}

void clear_scaled_caches() {
  auto& retired = cache_slot_e();
  for (auto& [key, entry] : cache_slot_a())
    if (entry.image) retired.push_back(std::move(entry.image));
  for (auto& [key, entry] : cache_slot_b())
    if (entry.image) retired.push_back(std::move(entry.image));
  cache_slot_a().clear();
  cache_slot_b().clear();
}

TakenCaches take_caches() {
  return TakenCaches{std::exchange(cache_slot_a(), {}), std::exchange(cache_slot_b(), {}),
                     std::exchange(cache_slot_c(), {}), std::exchange(cache_slot_d(), {}),
                     std::exchange(cache_slot_e(), {})};
}

}  // namespace marvokel::preview_raster
