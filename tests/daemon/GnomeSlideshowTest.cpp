#include "daemon/desktop/GnomeSlideshow.h"

#include <ctime>

#include <gtest/gtest.h>

namespace marvokel::daemon::slideshow {
namespace {

// Shaped like the descriptions GNOME's own backgrounds ship: a day split
// into pictures with short blends between them, one picture in three sizes.
constexpr char kShow[] = R"(<?xml version="1.0"?>
<background>
  <starttime>
    <year>2020</year><month>1</month><day>1</day><hour>0</hour><minute>00</minute><second>00</second>
  </starttime>
  <!-- morning -->
  <static>
    <duration>100.0</duration>
    <file>a.jpg</file>
  </static>
  <transition type="overlay">
    <duration>10.0</duration>
    <from>a.jpg</from>
    <to>/pictures/b.jpg</to>
  </transition>
  <static>
    <duration>50.0</duration>
    <file>
      <size width="1280" height="720">b-720.jpg</size>
      <size width="1920" height="1080">b-1080.jpg</size>
      <size width="3840" height="2160">b-2160.jpg</size>
    </file>
  </static>
  <transition type="overlay">
    <duration>10.0</duration>
    <from>/pictures/b.jpg</from>
    <to>a.jpg</to>
  </transition>
</background>
)";

std::time_t localStart() {
  std::tm t{};
  t.tm_year = 120;
  t.tm_mday = 1;
  t.tm_isdst = -1;
  return std::mktime(&t);
}

TEST(GnomeSlideshow, ThePictureOfTheMomentLoopsFromTheStartTime) {
  const auto show = parse(kShow, "/themes/day");
  ASSERT_TRUE(show);
  EXPECT_EQ(show->start, localStart());
  ASSERT_EQ(show->entries.size(), 4u);

  struct Case {
    double seconds;  // after the start
    int width, height;
    const char* picture;
  };
  const Case cases[] = {
      {-3600, 1920, 1080, "/themes/day/a.jpg"},      // before the start: the first picture
      {0, 1920, 1080, "/themes/day/a.jpg"},
      {99, 1920, 1080, "/themes/day/a.jpg"},
      {104, 1920, 1080, "/themes/day/a.jpg"},        // four tenths into the blend
      {105, 1920, 1080, "/pictures/b.jpg"},          // half way: the picture it turns into
      {110, 1920, 1080, "/themes/day/b-1080.jpg"},   // the size of the display
      {110, 1366, 768, "/themes/day/b-1080.jpg"},    // the smallest that covers it
      {110, 1024, 600, "/themes/day/b-720.jpg"},
      {110, 5120, 2880, "/themes/day/b-2160.jpg"},   // none covers it: the largest
      {164, 1920, 1080, "/pictures/b.jpg"},
      {165, 1920, 1080, "/themes/day/a.jpg"},
      {170, 1920, 1080, "/themes/day/a.jpg"},        // round again
      {170 * 1000 + 120, 1920, 1080, "/themes/day/b-1080.jpg"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(currentPicture(*show, show->start + static_cast<std::time_t>(c.seconds), c.width, c.height), c.picture)
        << c.seconds << " s on " << c.width << "x" << c.height;
  }
}

TEST(GnomeSlideshow, OnlyABackgroundDescriptionWithPicturesIsOne) {
  const std::string single = "<background><static><duration>8640000.0</duration>"
                             "<file>/usr/share/wallpapers/one.png</file></static></background>";
  ASSERT_TRUE(looksLikeSlideshow(QByteArray::fromStdString(single)));
  const auto show = parse(QByteArray::fromStdString(single), "/ignored");
  ASSERT_TRUE(show);
  EXPECT_EQ(currentPicture(*show, std::time(nullptr), 1920, 1080), "/usr/share/wallpapers/one.png");

  for (const char* other : {"<wallpapers><wallpaper><filename>/a.png</filename></wallpaper></wallpapers>",
                            "<svg xmlns=\"http://www.w3.org/2000/svg\"/>", "\x89PNG\r\n\x1a\n", "",
                            "<background></background>", "<background><static><duration>5</duration>"}) {
    EXPECT_FALSE(parse(other, "/")) << other;
  }
}

}  // namespace
}  // namespace marvokel::daemon::slideshow
