#include "app/editor/preview_raster/PreviewCaches.h"

#include <gtest/gtest.h>

#include <thread>

namespace marvokel::preview_raster {
namespace {

ui_image::SharedUiImage image() {
  QImage pixels(1, 1, QImage::Format_ARGB32);
  pixels.fill(Qt::red);
  return ui_image::make_ui_image(pixels);
}

TEST(PreviewCaches, EvictionAgesPerStore) {
  reclaim_caches();
  paint_counter() = 10;
  // Last used 3 and 4 paints ago in each store.
  for (std::uint64_t used : {7u, 6u}) {
    GroupLayerEntry group;
    group.image = image();
    group.last_use = used;
    cache_slot_a()[GroupLayerKey{used, 0}] = std::move(group);
    cache_slot_b()[used] = AnnotationRasterEntry{image(), 0, 0, 1, 1, used};
    cache_slot_d()[used] = SampledLayerEntry{PreviewLayer{image(), 0, 0, 1, 1}, used};
  }
  cache_slot_c()[10] = SampledLayerEntry{PreviewLayer{image(), 0, 0, 1, 1}, 10};
  cache_slot_c()[9] = SampledLayerEntry{PreviewLayer{image(), 0, 0, 1, 1}, 9};

  evict_stale_entries();
  EXPECT_EQ(cache_slot_a().size(), 1u);
  EXPECT_TRUE(cache_slot_a().contains(GroupLayerKey{7u, 0}));
  EXPECT_EQ(cache_slot_b().size(), 1u);
  EXPECT_TRUE(cache_slot_b().contains(7));
  EXPECT_EQ(cache_slot_d().size(), 1u) << "settled layers go at age 4";
  EXPECT_TRUE(cache_slot_d().contains(7));
  EXPECT_EQ(cache_slot_c().size(), 1u) << "live layers not used by this paint go";
  EXPECT_TRUE(cache_slot_c().contains(10));
  EXPECT_EQ(cache_slot_e().size(), 4u);

  const std::weak_ptr<const ui_image::UiImage> retired = cache_slot_e().front();
  release_retired_images();
  EXPECT_TRUE(cache_slot_e().empty());
  EXPECT_TRUE(retired.expired());
  reclaim_caches();
}

TEST(PreviewCaches, AgeIsZeroWhenTheCounterIsBehind) {
  paint_counter() = 5;
  EXPECT_EQ(age_of(9), 0u);
  EXPECT_EQ(age_of(2), 3u);
}

TEST(PreviewCaches, StoresArePerThreadAndTakenWhole) {
  reclaim_caches();
  cache_slot_b()[1] = AnnotationRasterEntry{image(), 0, 0, 1, 1, 0};
  std::size_t other_thread_size = 99;
  std::thread([&] { other_thread_size = cache_slot_b().size(); }).join();
  EXPECT_EQ(other_thread_size, 0u);

  cache_slot_e().push_back(image());
  const TakenCaches taken = take_caches();
  EXPECT_EQ(taken.rasters.size(), 1u);
  EXPECT_EQ(taken.retired.size(), 1u);
  EXPECT_TRUE(cache_slot_b().empty());
  EXPECT_TRUE(cache_slot_e().empty());
}

}  // namespace
}  // namespace marvokel::preview_raster
