// The overlay's hand-over to the recording panel: while it releases the
// frozen screen, presses wait, and the open panel (whose Start stays
// disabled meanwhile) is drawn again when the wait begins and ends.
#include "app/capture/overlay/RecordingHandover.h"

#include <gtest/gtest.h>

#include <QWidget>

#include "app/state/AppContext.h"
#include "app/windows/registry/WindowRegistry.h"
#include "support/QtApp.h"
#include "support/QtWait.h"

namespace marvokel::capture {
namespace {

class CountingPanel : public QWidget, public registry::RecordingControlView {
 public:
  bool suppressed = false;
  int refreshes = 0;
  bool refresh_suppressed() const override { return suppressed; }
  void refresh() override { ++refreshes; }
};

TEST(RecordingHandover, TheOpenPanelIsDrawnAgainWhenTheWaitBeginsAndEnds) {
  test::qt_app();
  for (const bool suppressed : {false, true}) {
    // No daemon: the frozen screen cannot be released, so the wait ends in
    // "Recording failed", after the panel was told.
    state::AppContext context;
    CountingPanel panel;
    panel.suppressed = suppressed;
    registry::register_window(registry::WindowKind::RecordingControl, &panel);
    context.overlay_session.windows.push_back(OverlayWindowEntry{.display_id = 1, .window = {}, .generation = 3, .activate = false});

    recording::PanelTarget target;
    target.kind = recording::kWindowTarget;
    // Without a daemon the wait can be over before the call returns (a job
    // already done runs its continuation at once), so only its end is waited for.
    open_window_recording_panel(context, target);
    ASSERT_TRUE(test::run_until([&] { return !context.overlay_session.request_in_flight; }));
    EXPECT_EQ(panel.refreshes, suppressed ? 0 : 2);
    registry::remove_window(registry::WindowKind::RecordingControl);
  }
}

}  // namespace
}  // namespace marvokel::capture
