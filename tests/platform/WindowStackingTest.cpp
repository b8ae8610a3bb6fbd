// Where our restacking puts windows among the others on the test desktop:
// by their levels, and below the windows left out of captures.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/CaptureExclusion.h"
#include "platform/WindowStacking.h"
#include "platform/XConnection.h"
#include "support/TestDesktop.h"
#include "support/XcbWindowTree.h"

namespace marvokel::platform {
namespace {

// Our connection's requests done before the test's own connection looks.
void settle() { roundTrip(XConnection::shared()->raw()); }

TEST(PlatformWindowStackingTest, LevelsAndMarksCountOnOverrideRedirectWindowsAndOnTheClientsInsideFrames) {
  test::TestWindows managed({"200x100+40+40:Managed:336699"});
  // Mapped highest level first: the lowest level ends on top.
  test::TestWindows popups(
      {"60x40+300+40:High:CC3300:override", "60x40+400+40:Middle:00AA00:override", "60x40+500+40:Low:0000CC:override"},
      test::TestWindows::Wait::untilMapped);
  const std::uint32_t client = managed.ids()[0];
  const std::uint32_t high = popups.ids()[0], middle = popups.ids()[1], low = popups.ids()[2];
  setWindowLevel(high, kOverOverlayPanelLevel);
  setWindowLevel(middle, kCaptureOverlayLevel);
  setWindowLevel(low, kAboveApplicationsLevel);
  test::XcbWindowTree tree;
  const auto below = [&](std::uint32_t a, std::uint32_t b) { return tree.position_of(a) < tree.position_of(b); };
  const auto directly_below = [&](std::uint32_t a, std::uint32_t b) {
    return tree.position_of(a) + 1 == tree.position_of(b);
  };

  // The middle one goes below the higher level; the lower level above it goes below it.
  restackByLevel(middle);
  settle();
  EXPECT_TRUE(below(low, middle));
  EXPECT_TRUE(directly_below(middle, high));

  // A frame counts with its client's level: the lowest level goes directly below it.
  setWindowLevel(client, kOverOverlayPanelLevel);
  restackByLevel(low);
  settle();
  EXPECT_TRUE(directly_below(low, client)) << "the frame's client holds the level";
  EXPECT_TRUE(below(client, middle)) << "openbox keeps its frames below override-redirect windows";

  // Below the lowest shown window left out of captures, found through a frame's client too.
  excludeFromCapture(client);
  stackBelowCaptureExcluded(high);
  settle();
  EXPECT_TRUE(directly_below(high, client));
  // With none marked: to the top.
  includeInCapture(client);
  stackBelowCaptureExcluded(low);
  settle();
  EXPECT_TRUE(below(middle, low));
  EXPECT_TRUE(below(client, low));
}

}  // namespace
}  // namespace marvokel::platform
