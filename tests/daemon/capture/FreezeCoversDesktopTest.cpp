// The freeze's cover windows on the shared test display: covers kept between
// freezes, and what the daemon lets go of when it sits idle.
#include <gtest/gtest.h>

#include <QPointer>

#include "daemon/capture/FreezeCoverWindow.h"
#include "daemon/capture/FreezeScreenModule.h"
#include "daemon/capture/SyntheticCaptureSource.h"
#include "support/RecordingLineWriter.h"
#include "support/TestDesktop.h"

namespace marvokel::daemon {
namespace {

// A cover that has been on screen holds a surface of its display's size;
// idle, the spare one goes (with its surface) and a fresh one made as the
// prewarm makes it stands in, a cover on screen keeps its picture, and the
// next freeze still covers its display.
TEST(FreezeCovers, IdleSwapsShownSpareCoversForFreshOnesAndLeavesCoversOnScreen) {
  test::ensureApplication();
  auto source = std::make_shared<test::SyntheticCaptureSource>();
  source->displayList = {{11, {0, 0, 300, 200}, 1.0}};
  FrozenFrameStore store;
  test::CountingRegistry registry;
  test::RecordingLineWriter out;
  FreezeScreenModule module(out, source, store, registry);

  module.createOverlays();
  ASSERT_EQ(module.overlayWindows().size(), 1u);
  const QPointer<QWidget> shown = module.overlayWindows()[0].get();
  // A freeze still held while idle: its cover stays as it is.
  module.releaseIdleMemory();
  ASSERT_EQ(module.overlayWindows().size(), 1u);
  EXPECT_FALSE(module.overlayWindows()[0]->picture().isNull());
  EXPECT_TRUE(module.overlayWindows()[0]->isVisible());
  EXPECT_EQ(module.overlayWindows()[0].get(), shown.data());

  module.removeOverlays();
  ASSERT_EQ(module.spareCovers().size(), 1u);
  EXPECT_EQ(module.spareCovers()[0].get(), shown.data()) << "kept for the next freeze, surface and all";
  module.releaseIdleMemory();
  EXPECT_TRUE(shown.isNull());
  ASSERT_EQ(module.spareCovers().size(), 1u);
  EXPECT_FALSE(module.spareCovers()[0]->isVisible());
  EXPECT_TRUE(module.spareCovers()[0]->testAttribute(Qt::WA_WState_Created)) << "its native window is made";

  module.createOverlays();
  ASSERT_EQ(module.overlayWindows().size(), 1u);
  EXPECT_TRUE(module.overlayWindows()[0]->isVisible());
  EXPECT_EQ(module.overlayWindows()[0]->geometry(), QRect(0, 0, 300, 200));
  EXPECT_TRUE(module.spareCovers().empty());
  module.removeOverlays();
}

}  // namespace
}  // namespace marvokel::daemon
