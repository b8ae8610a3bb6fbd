#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "daemon/panels/DisplayCoordinates.h"
#include "daemon/panels/ThemeColor.h"
#include "daemon/panels/ThemeManager.h"

namespace marvokel::daemon {
namespace {

TEST(ThemeColorTest, ReadsSixHexDigitsWithAnyHashesAroundThem) {
  struct Case {
    std::optional<std::string> text;
    std::optional<QRgb> rgb;
  };
  const Case cases[] = {
      {"#000000", qRgb(0, 0, 0)},
      {"##ABCDEF", qRgb(0xAB, 0xCD, 0xEF)},
      {"abcdef", qRgb(0xAB, 0xCD, 0xEF)},
      {"#abcdef#", qRgb(0xAB, 0xCD, 0xEF)},
      {"#FF8000", qRgb(0xFF, 0x80, 0x00)},
      {"#abc", std::nullopt},
      {"#abcdef00", std::nullopt},
      {"", std::nullopt},
      {std::nullopt, std::nullopt},
      {"#GGGGGG", std::nullopt},
      {"#+12345", std::nullopt},  // a sign is not a digit
      {"# abcde", std::nullopt},
      {"#ab#def", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto colour = themeColor(c.text ? std::optional<std::string_view>(*c.text) : std::nullopt);
    const std::string label = c.text.value_or("<none>");
    ASSERT_EQ(colour.has_value(), c.rgb.has_value()) << label;
    if (colour) {
      EXPECT_EQ(colour->rgba(), *c.rgb) << label;  // qRgb is opaque
      EXPECT_EQ(colour->alphaF(), 1.0f) << label;
    }
  }
}

TEST(DisplayCoordinatesTest, ConvertsBetweenTopLeftAndBottomLeftSpaces) {
  // A 52-high panel at the top edge of a 900-high primary display.
  EXPECT_EQ(DisplayCoordinates::cocoaY(0, 52, 900), 848);
  EXPECT_EQ(DisplayCoordinates::topLeftY(848, 52, 900), 0);
  // A rectangle on a display above the primary one has a negative top-left y.
  EXPECT_EQ(DisplayCoordinates::cocoaY(-1080, 100, 900), 1880);
  for (double y : {-1080.0, -0.5, 0.0, 123.25, 899.0, 2400.0}) {
    for (double h : {0.0, 52.0, 333.5}) {
      EXPECT_DOUBLE_EQ(DisplayCoordinates::topLeftY(DisplayCoordinates::cocoaY(y, h, 900), h, 900), y);
    }
  }
}

class CountingObserver final : public ThemeObserver {
 public:
  explicit CountingObserver(std::vector<int>* log, int tag) : log_(log), tag_(tag) {}
  void themeDidChange() override { log_->push_back(tag_); }

 private:
  std::vector<int>* log_;
  int tag_;
};

TEST(ThemeManagerTest, TellsLiveObserversInOrderAndDropsGoneOnes) {
  ThemeManager& manager = ThemeManager::shared();
  const std::size_t before = manager.entryCount();
  std::vector<int> log;
  CountingObserver first(&log, 1);
  auto second = std::make_unique<CountingObserver>(&log, 2);
  CountingObserver third(&log, 3);
  manager.addObserver(first);
  manager.addObserver(*second);
  manager.addObserver(third);
  manager.addObserver(first);  // held twice, told twice

  manager.notifyThemeChange();
  EXPECT_EQ(log, (std::vector<int>{1, 2, 3, 1}));

  second.reset();  // freed without removing itself
  log.clear();
  manager.notifyThemeChange();
  EXPECT_EQ(log, (std::vector<int>{1, 3, 1}));
  EXPECT_EQ(manager.entryCount(), before + 3);

  manager.removeObserver(first);  // every entry of it
  log.clear();
  manager.notifyThemeChange();
  EXPECT_EQ(log, (std::vector<int>{3}));
  manager.removeObserver(third);
  EXPECT_EQ(manager.entryCount(), before);
}

}  // namespace
}  // namespace marvokel::daemon
