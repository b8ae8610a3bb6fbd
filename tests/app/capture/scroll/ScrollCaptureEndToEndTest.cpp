// Scroll capture as a user drives it, over an xterm that shows 500 numbered
// lines: the content's end stops auto-scroll quietly and the stitched
// picture holds every line once, in order.
#include <gtest/gtest.h>

#include <unistd.h>

#include "app/capture/scroll/ScrollCaptureUser.h"
#include "platform/Windows.h"

namespace marvokel::test::scroll_end_to_end {

using namespace scroll_user;

constexpr int kLines = 500;
// Where the terminal's text starts in the capture, right of its scrollbar.
constexpr int kTextLeft = 16;

TEST(ScrollCaptureEndToEnd, AnXtermOf500LinesIsStitchedInOrderAndItsEndStopsAutoScrollQuietly) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs the test desktop's X display (scripts/test)";
  ensureApplication();
  FakeNotificationServer notifications;
  ASSERT_TRUE(notifications.registered());
  TempTree work;

  // The terminal: 500 numbered lines, the shell then waits; a scrollbar on.
  Program terminal({find_on_path("xterm"), "-sb", "-sl", "2000", "-geometry", "60x30+80+60", "-fa", "DejaVu Sans Mono", "-fs", "11",
                    "-title", "scroll-source", "-e", "sh", "-c",
                    "i=1; while [ $i -le " + decimal(kLines) + " ]; do echo \"Line $i\"; i=$((i+1)); done; exec sleep 600"},
                   environment_with({}));
  // Its client area as the platform lists it (xdotool's position of a
  // reparented window is off by the frame).
  std::optional<platform::Rect> view;
  ASSERT_TRUE(wait_until([&] {
    for (const auto& window : platform::listWindows())
      if (window.title == "scroll-source" && window.onScreen()) view = window.bounds;
    return view.has_value();
  })) << "xterm did not show: " << terminal.stop();
  // Back to the first line: the wheel over the terminal scrolls its history.
  xdotool({"mousemove", "--sync", decimal(view->x + view->width / 2), decimal(view->y + view->height / 2)});
  xdotool({"click", "--repeat", "200", "--delay", "2", "4"});

  ScrollCaptureUser user;
  ASSERT_NO_FATAL_FAILURE(user.open_overlay());
  // The area: the terminal's whole view, its scrollbar included.
  ASSERT_NO_FATAL_FAILURE(user.scroll_through(*view, notifications, "scroll-capture"));
  // The content's end stops auto-scroll without a word: no notification.
  // The windows of the capture over the desktop, for a person to look at.
  const std::string ended_screen = screen_artifact("scroll-capture-ended.png");
  EXPECT_EQ(scroll_notes(notifications), 0) << notes_shown(notifications) << ended_screen;

  const fs::path stitched = user.save("scroll-capture-xterm.png");
  ASSERT_FALSE(stitched.empty());

  // Every line once, in order, from the first to the last.
  const auto numbers = read_line_numbers(stitched, kTextLeft, 120, work.root());
  std::vector<int> expected(kLines);
  for (int i = 0; i < kLines; ++i) expected[static_cast<std::size_t>(i)] = i + 1;
  EXPECT_EQ(numbers, expected) << "the stitched picture: " << stitched;
  // Nothing said the capture failed or stopped.
  EXPECT_EQ(scroll_notes(notifications), 0) << notes_shown(notifications);
}

}  // namespace marvokel::test::scroll_end_to_end
