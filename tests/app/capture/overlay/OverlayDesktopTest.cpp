// The area overlay on the test desktop: one window per display, a selection
// made with the mouse reaches the coordinator as a capture-area request in
// global coordinates, and Escape ends the session, giving back the frozen
// screen; a recording target chosen over a frozen screen has it released
// before the recording panel opens. Pictures of an open overlay go to
// build/artifacts/.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QScreen>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "app/capture/CaptureFixture.h"
#include "app/capture/flows/CaptureEntries.h"
#include "app/capture/overlay/AreaOverlay.h"
#include "app/capture/overlay/OverlayPaint.h"
#include "app/capture/overlay/OverlaySessionOps.h"
#include "app/capture/overlay/OverlayToolbar.h"
#include "app/capture/SessionState.h"
#include "app/capture/scroll/ScrollCaptureFlow.h"
#include "app/capture/scroll/ScrollCaptureSession.h"
#include "app/capture/scroll/ScrollWindows.h"
#include "app/intents/Intents.h"
#include "app/recording/RecordingControl.h"
#include "app/system/native/Screens.h"
#include "app/system/native/WindowNumber.h"
#include "app/theme/Appearance.h"
#include "app/theme/Theme.h"
#include "app/ui/menu/MenuState.h"
#include "app/ui/primitives/Button.h"
#include "app/ui/primitives/Panels.h"
#include "app/windows/registry/WindowRegistry.h"
#include "app/windows/tray_menu/TrayMenu.h"
#include "common/json/Json.h"
#include "platform/ToolkitWindows.h"
#include "support/LoggedErrors.h"
#include "support/TestDesktop.h"
#include "support/XcbWindowTree.h"

namespace marvokel::capture {
namespace {

using test_support::CaptureFixture;

const std::filesystem::path kArtifacts = MARVOKEL_ARTIFACTS_DIR;

// Names of this process's own, so that a monitor of the previous test still
// being removed is no clash.
std::string monitor_name(const char* which) { return "OVL-" + std::string(which) + "-" + std::to_string(::getpid()); }

// Two displays side by side over the test screen.
struct TwoDisplays {
  // The fixtures unset DISPLAY (their previews take the offscreen path).
  std::string display = [] {
    const char* name = std::getenv("DISPLAY");
    return std::string(name ? name : "");
  }();
  test::TestMonitors monitors{{{monitor_name("L"), {0, 0, 960, 1080}}, {monitor_name("R"), {960, 0, 960, 1080}}}};
  TwoDisplays() {
    EXPECT_TRUE(test::waitUntil([] { return native::displays().size() == 2; }));
  }
};

struct OverlayFixture : CaptureFixture {
  explicit OverlayFixture(const std::string& script, bool freeze = false)
      : CaptureFixture((test::ensureApplication(), script)) {
    context.theme.init_provider();
    theme::install(context.theme, theme::kDark, "default");
    configure([freeze](config::SettingsConfig& s) { s.screenshot.freeze_screen = freeze; });
  }
  ~OverlayFixture() {
    end_session(context);
    test::waitUntil([&] { return session_overlays(context).empty(); });
    // Overlays parked or made ahead for a next session paint with this
    // context's theme: they go with it, not in a later test's event loop.
    for (QWidget* window : QApplication::topLevelWidgets())
      if (qobject_cast<AreaOverlay*>(window) != nullptr) delete window;
  }

  std::vector<AreaOverlay*> shown_overlays() {
    std::vector<AreaOverlay*> shown;
    for (AreaOverlay* overlay : session_overlays(context))
      if (overlay->isVisible()) shown.push_back(overlay);
    return shown;
  }

  std::optional<json::Json> received_params(const std::string& method) {
    for (const std::string& line : fake.received()) {
      const auto request = json::Json::parse(line, nullptr, false);
      if (request.is_object() && request.value("method", "") == method) return request["params"];
    }
    return std::nullopt;
  }
};

void drag(QWidget* overlay, QPoint from, QPoint to, bool release = true) {
  QTest::mousePress(overlay, Qt::LeftButton, Qt::NoModifier, from);
  QTest::mouseMove(overlay, (from + to) / 2);
  QTest::mouseMove(overlay, to);
  if (release) QTest::mouseRelease(overlay, Qt::LeftButton, Qt::NoModifier, to);
}

void one_window_per_display_primary_first_and_only_the_first_active() {
  OverlayFixture f("ready\nserve\n");
  begin_area_capture(f.context, OverlayPurpose::Screenshot);
  ASSERT_TRUE(test::waitUntil([&] { return f.shown_overlays().size() == 2; }));
  const auto overlays = session_overlays(f.context);
  const auto listed = native::displays();
  EXPECT_EQ(overlays[0]->display_id(), listed[0].id);
  EXPECT_EQ(overlays[0]->geometry(), QRect(0, 0, 960, 1080));
  EXPECT_EQ(overlays[1]->geometry(), QRect(960, 0, 960, 1080));
  EXPECT_EQ(overlays[0]->windowTitle(), "Marvokel capture overlay");
  ASSERT_EQ(f.context.overlay_session.windows.size(), 2u);
  EXPECT_TRUE(f.context.overlay_session.windows[0].activate);
  EXPECT_FALSE(f.context.overlay_session.windows[1].activate);
  EXPECT_TRUE(f.context.overlay_session.active);
}

void a_drag_on_the_second_display_hands_the_coordinator_a_global_capture_area() {
  OverlayFixture f("ready\nserve\n");
  begin_area_capture(f.context, OverlayPurpose::Screenshot);
  ASSERT_TRUE(test::waitUntil([&] { return f.shown_overlays().size() == 2; }));
  AreaOverlay* right = session_overlays(f.context)[1];
  const std::vector<std::int64_t> numbers{*native::window_number_of(right),
                                          *native::window_number_of(session_overlays(f.context)[0])};

  drag(right, QPoint(100, 120), QPoint(400, 320), false);
  ASSERT_EQ(right->selection(), QRectF(100, 120, 300, 200));
  // While the selection is drawn: clear inside, dimmed to half outside.
  const QImage picture = right->grab().toImage();
  std::filesystem::create_directories(kArtifacts);
  ASSERT_TRUE(picture.save(QString::fromStdString((kArtifacts / "overlay.png").string())));
  ASSERT_TRUE(right->backdrop());  // no compositing manager on the test desktop
  const QColor clear = right->backdrop()->pixelColor(250, 220), under = right->backdrop()->pixelColor(50, 50);
  EXPECT_EQ(picture.pixelColor(250, 220), clear);
  EXPECT_NEAR(picture.pixelColor(50, 50).red(), under.red() / 2, 2);
  EXPECT_NEAR(picture.pixelColor(50, 50).green(), under.green() / 2, 2);
  QTest::mouseRelease(right, Qt::LeftButton, Qt::NoModifier, QPoint(400, 320));

  ASSERT_TRUE(test::waitUntil([&] { return f.received_params("capture-area").has_value(); }));
  const json::Json params = *f.received_params("capture-area");
  EXPECT_EQ(params["x"], 1060);
  EXPECT_EQ(params["y"], 120);
  EXPECT_EQ(params["width"], 300);
  EXPECT_EQ(params["height"], 200);
  EXPECT_EQ(params["displayOriginX"], 960);
  EXPECT_EQ(params["displayOriginY"], 0);
  EXPECT_EQ(params["displayId"], native::displays()[1].id);
  EXPECT_EQ(params["cached"], false);
  EXPECT_EQ(params["excludedWindowIds"], json::Json(numbers));
  // The selection ended the session: both windows hidden, parked for reuse.
  EXPECT_TRUE(session_overlays(f.context).empty());
  EXPECT_TRUE(test::waitUntil([&] { return f.context.overlay_session.prewarmed_windows.size() == 2; }));
  EXPECT_FALSE(right->isVisible());
}

// A scroll capture keeps the window the area was drawn on as its selector;
// the other display's window goes, and the daemon is asked to start.
void a_scroll_selection_keeps_its_window_and_starts_the_capture() {
  OverlayFixture f("ready\nserve\n");
  begin_area_capture(f.context, OverlayPurpose::ScrollCapture);
  ASSERT_TRUE(test::waitUntil([&] { return f.shown_overlays().size() == 2; }));
  QPointer<AreaOverlay> left = session_overlays(f.context)[0];
  QPointer<AreaOverlay> right = session_overlays(f.context)[1];
  const std::uint64_t session = session_number(f.context);

  drag(right, QPoint(100, 120), QPoint(400, 620));
  ASSERT_TRUE(test::waitUntil([&] { return f.received_params("start").has_value(); }));
  const json::Json params = *f.received_params("start");
  EXPECT_EQ(params["x"], 1060);
  EXPECT_EQ(params["y"], 120);
  EXPECT_EQ(params["width"], 300);
  EXPECT_EQ(params["height"], 500);
  EXPECT_TRUE(session_overlays(f.context).empty());
  EXPECT_FALSE(f.context.overlay_session.active);
  EXPECT_NE(session_number(f.context), session);
  // Only the other window is parked for reuse; the selector stays the capture's.
  EXPECT_TRUE(test::waitUntil([&] { return f.context.overlay_session.prewarmed_windows.size() == 1; }));
  EXPECT_EQ(f.context.overlay_session.prewarmed_windows[0].data(), left.data());
  EXPECT_FALSE(right && right->isVisible());
  // Escape reaches the capture through its control bar, which opens once the
  // daemon's start answer is back on the UI thread (only then does the
  // shortcut exist for a user).
  ASSERT_TRUE(test::waitUntil([] {
    const auto windows = QApplication::topLevelWidgets();
    return std::ranges::any_of(windows, [](QWidget* w) { return qobject_cast<scroll::ScrollControlBar*>(w); });
  })) << "the scroll capture's control bar never opened";
  scroll::scroll_capture_escape(f.context);
  EXPECT_TRUE(test::waitUntil([] { return !scroll::scroll_capture_active().load(); }));
}

void small_drags_leave_no_selection_and_send_nothing() {
  OverlayFixture f("ready\nserve\n");
  begin_area_capture(f.context, OverlayPurpose::Screenshot);
  ASSERT_TRUE(test::waitUntil([&] { return !f.shown_overlays().empty(); }));
  AreaOverlay* overlay = f.shown_overlays().front();
  drag(overlay, QPoint(200, 200), QPoint(210, 260));  // 10 wide: dropped
  EXPECT_FALSE(overlay->selection());
  QTest::mouseClick(overlay, Qt::LeftButton, Qt::NoModifier, QPoint(300, 300));
  EXPECT_FALSE(overlay->selection());
  EXPECT_FALSE(session_overlays(f.context).empty());
  EXPECT_FALSE(f.received_params("capture-area"));
}

void escape_ends_the_session_and_releases_the_frozen_screen() {
  // Freeze answered as frozen, then the release.
  OverlayFixture f("ready\nread\nreply 1 {\"frozen\":true}\nread\nreply 2 {}\nhang\n", true);
  begin_area_capture(f.context, OverlayPurpose::Screenshot);
  // Shown once the freeze step is over, holding its generation.
  ASSERT_TRUE(test::waitUntil([&] { return !f.shown_overlays().empty(); }));
  EXPECT_EQ(largest_held_generation(f.context), 1u);
  EXPECT_EQ(f.generations()->frozen(), 1u);
  AreaOverlay* overlay = f.shown_overlays().front();
  const std::uint64_t session = f.context.overlay_session.session_number;

  QTest::keyClick(overlay, Qt::Key_Escape);
  EXPECT_FALSE(overlay->isVisible());
  EXPECT_EQ(f.context.overlay_session.session_number, session + 1);
  ASSERT_TRUE(test::waitUntil([&] { return f.generations()->released() == 1; }));
  EXPECT_FALSE(f.generations()->frozen());
  EXPECT_TRUE(test::waitUntil([&] { return !f.context.overlay_session.release_owed; }));
  EXPECT_EQ(f.methods(), (std::vector<std::string>{"freeze-screen freeze", "freeze-screen release"}));
}

std::optional<QPoint> find_colour(const QImage& picture, QRgb colour) {
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      if ((picture.pixel(x, y) & 0xffffff) == (colour & 0xffffff)) return QPoint(x, y);
  return std::nullopt;
}

bool shows_colour(const QImage& picture, QRgb colour) { return find_colour(picture, colour).has_value(); }

QRgb halved(QRgb colour) { return qRgb(qRed(colour) / 2, qGreen(colour) / 2, qBlue(colour) / 2); }

// With the screen frozen the overlay's picture of the display is grabbed
// beside the freeze (or after it, over an earlier session): each press shows
// the screen as it is at that press, never an earlier press's picture nor
// the dimmed overlay of a session it replaced.
void each_frozen_press_paints_the_screen_as_it_is_then() {
  // Before the fixture, which leaves the display.
  test::TestWindows scenery({"700x500+300+250:overlay-backdrop:d04030"}, test::TestWindows::Wait::untilMapped);
  OverlayFixture f("ready\nserve\n", true);
  struct Press {
    const char* name;
    QRgb colour;
    bool over_open_overlay;
  };
  const Press presses[] = {{"a fresh press", 0xd04030, false},
                           {"the next press, the screen changed", 0x30a0d0, false},
                           {"a press over an open overlay", 0x40c060, true}};
  std::optional<QRgb> before;
  for (const Press& press : presses) {
    SCOPED_TRACE(press.name);
    if (!press.over_open_overlay) {
      end_session(f.context);
      ASSERT_TRUE(test::waitUntil([&] { return f.shown_overlays().empty(); }));
      // The ended session's windows are parked from the event loop; the test
      // window repaints only when recoloured, so that comes after they went.
      ASSERT_TRUE(test::run_until([] {
        const auto windows = QApplication::topLevelWidgets();
        return std::none_of(windows.begin(), windows.end(), [](const QWidget* window) {
          return qobject_cast<const AreaOverlay*>(window) != nullptr && window->isVisible();
        });
      }));
      platform::syncToolkit();  // and the X server has taken them down
    }
    if (before) scenery.recolour(0, press.colour);
    begin_area_capture(f.context, OverlayPurpose::Screenshot);
    ASSERT_TRUE(test::waitUntil([&] { return !f.shown_overlays().empty(); }));
    const AreaOverlay* overlay = f.shown_overlays().front();
    ASSERT_TRUE(overlay->backdrop());  // no compositing manager on the test desktop
    EXPECT_EQ(overlay->size(), overlay->backdrop()->size());
    EXPECT_TRUE(shows_colour(*overlay->backdrop(), press.colour));
    if (before) {
      EXPECT_FALSE(shows_colour(*overlay->backdrop(), *before)) << "an earlier picture";
      EXPECT_FALSE(shows_colour(*overlay->backdrop(), halved(*before))) << "the earlier overlay";
    }
    before = press.colour;
  }
  // What the last press's window shows: its picture under the dimming.
  AreaOverlay* overlay = f.shown_overlays().front();
  const QImage shown = overlay->grab().toImage();
  std::filesystem::create_directories(kArtifacts);
  ASSERT_TRUE(shown.save(QString::fromStdString((kArtifacts / "overlay-frozen.png").string())));
  // Dimmed to half over the window.
  const auto spot = find_colour(*overlay->backdrop(), presses[2].colour);
  ASSERT_TRUE(spot);
  const QColor under = overlay->backdrop()->pixelColor(*spot);
  EXPECT_NEAR(shown.pixelColor(*spot).green(), under.green() / 2, 2);
  EXPECT_NEAR(shown.pixelColor(*spot).blue(), under.blue() / 2, 2);
}

void the_all_in_one_toolbar_switches_mode_and_remembers_the_target() {
  OverlayFixture f("ready\nserve\n");
  f.configure([](config::SettingsConfig& s) {
    s.all_in_one.last_mode = "record";
    s.all_in_one.last_targets.record = "screen";
  });
  begin_all_in_one_capture(f.context);
  ASSERT_TRUE(test::waitUntil([&] { return !f.shown_overlays().empty(); }));
  AreaOverlay* overlay = f.shown_overlays().front();
  EXPECT_EQ(overlay->mode(), AllInOneMode::Record);
  EXPECT_EQ(overlay->target(), AllInOneTarget::Screen);
  EXPECT_EQ(overlay->purpose(), OverlayPurpose::Recording);
  ASSERT_NE(overlay->toolbar(), nullptr);
  EXPECT_TRUE(overlay->toolbar()->isVisible());

  // "Capture text": text mode, no target trigger, area selection.
  QTest::mouseClick(overlay->toolbar()->ocr_button(), Qt::LeftButton);
  EXPECT_EQ(overlay->mode(), AllInOneMode::Text);
  EXPECT_EQ(overlay->purpose(), OverlayPurpose::TextRecognition);
  EXPECT_FALSE(overlay->toolbar()->target_trigger()->isVisible());
  // Screenshot mode takes its own remembered target (area by default).
  QTest::mouseClick(overlay->toolbar()->mode_button(AllInOneMode::Screenshot), Qt::LeftButton);
  EXPECT_EQ(overlay->target(), AllInOneTarget::Area);
  overlay->choose_target(AllInOneTarget::Window);
  EXPECT_TRUE(overlay->window_pick());
  const auto saved = f.settings->store()->snapshot().all_in_one;
  EXPECT_EQ(saved.last_mode, "screenshot");
  EXPECT_EQ(saved.last_targets.screenshot, "window");
  EXPECT_EQ(saved.last_targets.record, "screen");
}

// The brightest channel value the widget shows (its icon, on the dark panel).
int brightest(QWidget* widget) {
  const QImage picture = widget->grab().toImage();
  int most = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) most = std::max(most, qGray(picture.pixel(x, y)));
  return most;
}

// The mode control shows which mode is chosen: the chosen item's icon in the
// text colour, the other muted.
void the_mode_control_shows_the_chosen_mode() {
  OverlayFixture f("ready\nserve\n");
  begin_all_in_one_capture(f.context);
  ASSERT_TRUE(test::waitUntil([&] { return !f.shown_overlays().empty(); }));
  AreaOverlay* overlay = f.shown_overlays().front();
  ASSERT_NE(overlay->toolbar(), nullptr);
  QWidget* screenshot = overlay->toolbar()->mode_button(AllInOneMode::Screenshot);
  QWidget* record = overlay->toolbar()->mode_button(AllInOneMode::Record);
  ASSERT_EQ(overlay->mode(), AllInOneMode::Screenshot);
  EXPECT_GT(brightest(screenshot), brightest(record) + 40) << brightest(screenshot) << " vs " << brightest(record);

  QTest::mouseClick(record, Qt::LeftButton);
  ASSERT_EQ(overlay->mode(), AllInOneMode::Record);
  QTest::mouseMove(overlay, QPoint(20, 600));  // off the items: no hover colour
  EXPECT_GT(brightest(record), brightest(screenshot) + 40) << brightest(record) << " vs " << brightest(screenshot);
  std::filesystem::create_directories(kArtifacts);
  EXPECT_TRUE(overlay->toolbar()->grab().toImage().save(
      QString::fromStdString((kArtifacts / "overlay-mode-control-record.png").string())));
}

// The overlay holds the keyboard while shown, so the keys of its open target
// menu reach the overlay: Down, Down and Return there choose the second entry.
void the_target_menu_is_chosen_from_with_the_keyboard() {
  OverlayFixture f("ready\nserve\n");
  begin_all_in_one_capture(f.context);
  ASSERT_TRUE(test::waitUntil([&] { return !f.shown_overlays().empty(); }));
  AreaOverlay* overlay = f.shown_overlays().front();
  ASSERT_EQ(overlay->target(), AllInOneTarget::Area);
  QTest::mouseClick(overlay->toolbar()->target_trigger(), Qt::LeftButton);
  ASSERT_TRUE(overlay->menu_state()->is_open());
  QTest::keyClick(overlay, Qt::Key_Down);  // the first entry
  QTest::keyClick(overlay, Qt::Key_Down);
  QTest::keyClick(overlay, Qt::Key_Return);
  EXPECT_EQ(overlay->target(), AllInOneTarget::Window);
  EXPECT_FALSE(overlay->menu_state()->is_open());
  EXPECT_FALSE(session_overlays(f.context).empty()) << "the key went past the menu";
}

// Where "freeze-screen release" is among the requests (none: -1).
std::ptrdiff_t release_index(const OverlayFixture& f) {
  const auto methods = f.fake.receivedMethods();
  const auto found = std::ranges::find(methods, "freeze-screen release");
  return found == methods.end() ? -1 : found - methods.begin();
}

void close_recording_panel() {
  delete recording::RecordingControl::find_open();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The freeze answered as frozen, everything after it echoed.
constexpr const char* kFrozenThenServe = "ready\nread\nreply 1 {\"frozen\":true}\nserve\n";

// Text mode has no target trigger; the next session, in a window kept from
// that one, shows the trigger again with room for every button: none is
// squeezed below its own width or overlaps the next.
void the_toolbar_makes_room_for_the_target_trigger_again() {
  OverlayFixture f("ready\nserve\n");
  begin_all_in_one_capture(f.context);
  ASSERT_TRUE(test::waitUntil([&] { return !f.shown_overlays().empty(); }));
  const QPointer<AreaOverlay> first = f.shown_overlays().front();
  QTest::mouseClick(first->toolbar()->ocr_button(), Qt::LeftButton);
  ASSERT_EQ(first->mode(), AllInOneMode::Text);
  end_session(f.context);
  ASSERT_TRUE(test::waitUntil([&] { return f.context.overlay_session.prewarmed_windows.size() == 2; }));

  begin_all_in_one_capture(f.context);
  ASSERT_TRUE(test::waitUntil([&] { return !f.shown_overlays().empty(); }));
  AreaOverlay* overlay = f.shown_overlays().front();
  EXPECT_EQ(overlay, first.data()) << "the kept window was not used again";
  ASSERT_EQ(overlay->mode(), AllInOneMode::Screenshot);
  OverlayToolbar* toolbar = overlay->toolbar();
  ASSERT_TRUE(toolbar->target_trigger()->isVisible());
  QWidget* row[] = {toolbar->mode_button(AllInOneMode::Record), toolbar->target_trigger(), toolbar->ocr_button(),
                    toolbar->pick_colour_button(), toolbar->close_button()};
  for (std::size_t i = 0; i < std::size(row); ++i) {
    SCOPED_TRACE(row[i]->objectName().toStdString());
    const int wanted = row[i]->minimumWidth() == row[i]->maximumWidth() ? row[i]->minimumWidth() : row[i]->sizeHint().width();
    EXPECT_GE(row[i]->width(), wanted) << "squeezed";
    if (i + 1 < std::size(row)) {
      EXPECT_LE(row[i]->mapTo(toolbar, QPoint(row[i]->width(), 0)).x(), row[i + 1]->mapTo(toolbar, QPoint(0, 0)).x())
          << "overlaps the next";
    }
  }
}

// The mean grey level of what a widget shows.
double mean_grey(QWidget* widget) {
  const QImage picture = widget->grab().toImage();
  double sum = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) sum += qGray(picture.pixel(x, y));
  return sum / std::max(1, picture.width() * picture.height());
}

// Overlays are kept for the next session: one made in the dark appearance
// shows its toolbar in the light one after a switch, panel and all, not a dark
// panel under the light appearance's dark text and icons.
void the_toolbar_follows_a_new_appearance() {
  OverlayFixture f("ready\nserve\n");
  begin_all_in_one_capture(f.context);
  ASSERT_TRUE(test::waitUntil([&] { return !f.shown_overlays().empty(); }));
  const double dark = mean_grey(f.shown_overlays().front()->toolbar());
  const QPointer<AreaOverlay> first = f.shown_overlays().front();
  end_session(f.context);
  ASSERT_TRUE(test::waitUntil([&] { return f.context.overlay_session.prewarmed_windows.size() == 2; }));

  theme::reinstall(f.context.theme, theme::kLight, "default");
  begin_all_in_one_capture(f.context);
  ASSERT_TRUE(test::waitUntil([&] { return !f.shown_overlays().empty(); }));
  AreaOverlay* overlay = f.shown_overlays().front();
  ASSERT_NE(overlay->toolbar(), nullptr);
  EXPECT_EQ(overlay, first.data()) << "the parked window was not used again";
  // The posted appearance event may come after the window shows.
  EXPECT_TRUE(test::waitUntil([&] {
    const auto* panel = overlay->toolbar()->findChild<primitives::FloatingPanel*>();
    return panel && qGray(panel->background().rgb()) > 160;
  })) << "the toolbar's panel kept the dark appearance";
  EXPECT_GT(mean_grey(overlay->toolbar()), dark + 60);
  EXPECT_TRUE(overlay->toolbar()->isVisible());
  EXPECT_EQ(overlay->toolbar()->mode_button(AllInOneMode::Screenshot)->isChecked(), true);
  std::filesystem::create_directories(kArtifacts);
  EXPECT_TRUE(overlay->toolbar()->grab().toImage().save(
      QString::fromStdString((kArtifacts / "overlay-toolbar-light.png").string())));
  theme::reinstall(f.context.theme, theme::kDark, "default");
}

// The bounding box of the pixels of `rgb` in `image`, and how many there are.
std::pair<QRect, long> pixels_of(const QImage& image, QRgb rgb) {
  QRect box;
  long count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) & 0xFFFFFFu) == rgb) {
        box |= QRect(x, y, 1, 1);
        ++count;
      }
  return {box, count};
}

// The colour picker's magnifier stays whole on its display beside the
// pointer, also by the right and bottom edges, where it turns to the
// pointer's other side.
void the_magnifier_stays_on_the_display_by_its_edges() {
  constexpr QRgb kFrameColour = 0xFF8000;
  test::TempTree frames;
  QImage picture(64, 64, QImage::Format_RGB32);
  picture.fill(QColor::fromRgb(kFrameColour));
  const std::string frame = (frames / "frame.png").string();
  ASSERT_TRUE(picture.save(QString::fromStdString(frame)));
  // The window list, then one frame per display.
  OverlayFixture f("ready\nread\nreply 1 {\"windows\":[]}\nread 2\nwrite-path 2 " + frame +
                   "\nreply 2 {}\nwrite-path 3 " + frame + "\nreply 3 {}\nserve\n");
  begin_all_in_one_capture(f.context);
  ASSERT_TRUE(test::waitUntil([&] { return f.shown_overlays().size() == 2; }));
  AreaOverlay* overlay = session_overlays(f.context)[0];
  ASSERT_NE(overlay->toolbar(), nullptr);
  // The script answers the window list first: a frame asked for before the
  // list went out (both leave from pool jobs) would get the list's reply.
  ASSERT_TRUE(test::waitUntil([&] {
    const auto methods = f.fake.receivedMethods();
    return std::ranges::find(methods, "window-selector list") != methods.end();
  }));
  QTest::mouseClick(overlay->toolbar()->pick_colour_button(), Qt::LeftButton);
  ASSERT_TRUE(overlay->colour_pick());
  ASSERT_TRUE(test::waitUntil([&] { return overlay->colour_frame() != nullptr; }))
      << ::testing::PrintToString(f.fake.receivedMethods());

  const int w = overlay->width(), h = overlay->height();
  const struct {
    const char* name;
    QPoint pointer;
  } cases[] = {
      {"middle", {w / 2, h / 2}},
      {"right edge", {w - 2, h / 2}},
      {"bottom edge", {w / 2, h - 2}},
      {"bottom-right corner", {w - 2, h - 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTest::mouseMove(overlay, c.pointer);
    ASSERT_TRUE(test::waitUntil([&] { return overlay->pointer() == QPointF(c.pointer); }));
    const QImage shown = overlay->grab().toImage();
    const auto [box, count] = pixels_of(shown, kFrameColour);
    // The 15 by 15 cells of the grid, all of the frame's colour, and the swatch below them.
    EXPECT_GE(count, 105 * 105) << "the magnifier is not (wholly) on the display";
    EXPECT_TRUE(QRect(c.pointer - QPoint(200, 200), QSize(400, 400)).contains(box)) << "far from the pointer";
    if (std::string(c.name) == "bottom-right corner") {
      std::filesystem::create_directories(kArtifacts);
      EXPECT_TRUE(shown.save(QString::fromStdString((kArtifacts / "overlay-magnifier-corner.png").string())));
    }
  }
  QTest::keyClick(overlay, Qt::Key_Escape);
  EXPECT_FALSE(overlay->colour_pick());
}

// A recording area chosen in the all-in-one overlay over a frozen screen:
// the freeze is released through the generations before the panel opens.
void an_all_in_one_recording_releases_the_freeze_before_the_panel_opens() {
  OverlayFixture f(kFrozenThenServe, true);
  f.configure([](config::SettingsConfig& s) {
    s.all_in_one.last_mode = "record";
    s.all_in_one.last_targets.record = "area";
  });
  begin_all_in_one_capture(f.context);
  ASSERT_TRUE(test::waitUntil([&] { return !f.shown_overlays().empty(); }));
  AreaOverlay* overlay = f.shown_overlays().front();
  ASSERT_EQ(overlay->purpose(), OverlayPurpose::Recording);
  const std::uint64_t g = largest_held_generation(f.context);
  ASSERT_EQ(g, 1u);
  EXPECT_EQ(f.generations()->frozen(), g);

  drag(overlay, QPoint(200, 200), QPoint(600, 500));
  // Until the panel is up the overlay waits, without its toolbar.
  EXPECT_TRUE(overlay->busy());
  EXPECT_FALSE(overlay->is_all_in_one());
  std::filesystem::create_directories(kArtifacts);
  EXPECT_TRUE(overlay->grab().toImage().save(
      QString::fromStdString((kArtifacts / "overlay-recording-handover.png").string())));

  ASSERT_TRUE(test::waitUntil([] { return recording::RecordingControl::find_open() != nullptr; }));
  EXPECT_EQ(f.generations()->released(), g);
  EXPECT_FALSE(f.generations()->frozen());
  EXPECT_GE(release_index(f), 1);
  EXPECT_EQ(largest_held_generation(f.context), 0u);
  EXPECT_FALSE(f.context.overlay_session.release_owed);
  EXPECT_FALSE(f.context.overlay_session.request_in_flight);
  // The selection stays adjustable while the panel is open.
  EXPECT_FALSE(overlay->busy());
  EXPECT_EQ(overlay->selection(), QRectF(200, 200, 400, 300));
  close_recording_panel();
}

// The same with desktop icons hidden for the capture: by the time the panel
// opens the icons are shown again and the frozen screen is released.
void an_all_in_one_recording_gives_the_icons_back_before_the_panel_opens() {
  // The icons hidden, then the freeze that waited for them.
  OverlayFixture f("ready\nread\nreply 1 {}\nread\nreply 2 {\"frozen\":true}\nserve\n", true);
  f.configure([](config::SettingsConfig& s) {
    s.screenshot.hide_desktop_icons = true;
    s.all_in_one.last_mode = "record";
    s.all_in_one.last_targets.record = "area";
  });
  begin_all_in_one_capture(f.context);
  ASSERT_TRUE(test::waitUntil([&] { return !f.shown_overlays().empty(); }));
  const std::uint64_t g = largest_held_generation(f.context);
  ASSERT_EQ(g, 1u);
  EXPECT_EQ(f.generations()->frozen(), g);

  drag(f.shown_overlays().front(), QPoint(200, 200), QPoint(600, 500));
  ASSERT_TRUE(test::waitUntil([] { return recording::RecordingControl::find_open() != nullptr; }));
  const auto methods = f.fake.receivedMethods();
  const auto at = [&](const char* method) { return std::ranges::find(methods, method) - methods.begin(); };
  ASSERT_EQ(at("desktop-helper hide"), 0) << ::testing::PrintToString(methods);
  EXPECT_LT(at("desktop-helper show"), static_cast<std::ptrdiff_t>(methods.size()))
      << "the icons are still hidden: " << ::testing::PrintToString(methods);
  EXPECT_LT(at("freeze-screen release"), static_cast<std::ptrdiff_t>(methods.size()));
  EXPECT_EQ(f.generations()->released(), g);
  EXPECT_FALSE(f.generations()->frozen());
  EXPECT_FALSE(f.context.overlay_session.release_owed);
  close_recording_panel();
}

// "record-screen" with one display after an area capture left open over a
// frozen screen: that screen is released before the panel opens.
void record_screen_releases_the_previous_frozen_screen_first() {
  OverlayFixture f(kFrozenThenServe, true);
  begin_area_capture(f.context, OverlayPurpose::Screenshot);
  ASSERT_TRUE(test::waitUntil([&] { return !f.shown_overlays().empty(); }));
  const std::uint64_t g = largest_held_generation(f.context);
  ASSERT_EQ(g, 1u);

  intents::run_intent(f.context, intents::IntentCode::RecordScreen, std::nullopt);
  ASSERT_TRUE(test::waitUntil([] { return recording::RecordingControl::find_open() != nullptr; }));
  ASSERT_TRUE(test::waitUntil([&] { return f.generations()->released() == g; }));
  EXPECT_FALSE(f.generations()->frozen());
  EXPECT_TRUE(session_overlays(f.context).empty());
  EXPECT_TRUE(test::waitUntil([&] { return !f.context.overlay_session.release_owed; }));
  EXPECT_GE(release_index(f), 1);
  close_recording_panel();
}

// A window picked for recording opens the panel at the top centre while the
// picker stays for another choice: the picker's hint moves below the panel
// instead of lying under it.
void the_window_pickers_hint_stays_clear_of_the_recording_panel() {
  OverlayFixture f(R"(ready
read
reply 1 {"windows":[{"windowId":77,"title":"Notes","ownerName":"editor","ownerPid":5,"bounds":{"x":200,"y":300,"width":600,"height":400}}]}
serve
)");
  begin_window_capture(f.context, OverlayPurpose::Recording);
  ASSERT_TRUE(test::waitUntil([&] { return !f.shown_overlays().empty(); }));
  AreaOverlay* overlay = f.shown_overlays().front();
  ASSERT_TRUE(test::waitUntil([&] { return !overlay->window_list().empty(); }));
  ASSERT_TRUE(overlay->window_pick());
  EXPECT_EQ(hint_text(*overlay), "Click a window to select it \u00b7 Esc to cancel");
  EXPECT_EQ(hint_rect(*overlay).top(), 48);

  QTest::mouseMove(overlay, QPoint(400, 500));
  QTest::mouseClick(overlay, Qt::LeftButton, Qt::NoModifier, QPoint(400, 500));
  QPointer<QWidget> panel;
  ASSERT_TRUE(test::waitUntil([&] {
    const auto handle = registry::window_handle(registry::WindowKind::RecordingControl);
    panel = handle ? handle->window() : nullptr;
    return panel && panel->isVisible();
  }));
  ASSERT_EQ(recording::RecordingControl::find_open()->target().window_id, std::optional<std::uint64_t>(77));
  ASSERT_TRUE(overlay->isVisible() && overlay->window_pick()) << "the picker went with the choice";
  // Where the hint is drawn, on the screen, against the panel's frame.
  const auto hint_on_screen = [&] {
    return hint_rect(*overlay).translated(QPointF(overlay->mapToGlobal(QPoint(0, 0)))).toAlignedRect();
  };
  ASSERT_FALSE(hint_rect(*overlay).isEmpty());
  EXPECT_TRUE(test::waitUntil([&] { return !hint_on_screen().intersects(panel->frameGeometry()); }))
      << "hint " << hint_on_screen().y() << "+" << hint_on_screen().height() << ", panel "
      << panel->frameGeometry().y() << "+" << panel->frameGeometry().height();
  EXPECT_TRUE(overlay->rect().contains(hint_rect(*overlay).toAlignedRect()));
  EXPECT_LE(hint_on_screen().top() - panel->frameGeometry().bottom(), 24) << "the hint strays far from the top";
  QApplication::processEvents();
  std::filesystem::create_directories(kArtifacts);
  const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
  EXPECT_TRUE(screen.save(QString::fromStdString((kArtifacts / "overlay-window-pick-with-panel.png").string())));
  close_recording_panel();
}

// Escape on a recording area overlay whose panel is open and idle: the panel
// goes with the selection, rather than staying over a screen that no longer
// shows what it would record.
void escape_on_a_recording_selection_closes_its_idle_panel() {
  OverlayFixture f("ready\nserve\n");
  begin_area_capture(f.context, OverlayPurpose::Recording);
  ASSERT_TRUE(test::waitUntil([&] { return !f.shown_overlays().empty(); }));
  AreaOverlay* overlay = f.shown_overlays().front();
  drag(overlay, QPoint(200, 200), QPoint(600, 500));
  ASSERT_TRUE(test::waitUntil([] { return recording::RecordingControl::find_open() != nullptr; }));
  QPointer<QWidget> panel = recording::RecordingControl::find_open();

  QTest::keyClick(overlay, Qt::Key_Escape);
  EXPECT_FALSE(overlay->isVisible());
  EXPECT_TRUE(test::waitUntil([&] { return panel.isNull() || !panel->isVisible(); })) << "the panel stayed open";
  EXPECT_FALSE(registry::is_open(registry::WindowKind::RecordingControl));
  EXPECT_TRUE(session_overlays(f.context).empty());
  if (recording::RecordingControl::find_open()) close_recording_panel();
}

// The test screen as one display: the recording entries take the
// single-display paths.
TEST(AreaOverlayDesktop, RecordingTargetsChosenOverAFrozenScreenReleaseItFirst) {
  test::AllowLoggedErrors expected_errors;
  // Monitors an earlier test set up may still be on their way out.
  ASSERT_TRUE(test::waitUntil([] { return native::displays().size() == 1; }, std::chrono::seconds(30)));
  {
    SCOPED_TRACE("all-in-one");
    an_all_in_one_recording_releases_the_freeze_before_the_panel_opens();
  }
  {
    SCOPED_TRACE("all-in-one with icons hidden");
    an_all_in_one_recording_gives_the_icons_back_before_the_panel_opens();
  }
  {
    SCOPED_TRACE("record-screen");
    record_screen_releases_the_previous_frozen_screen_first();
  }
  {
    SCOPED_TRACE("record-window");
    the_window_pickers_hint_stays_clear_of_the_recording_panel();
  }
  {
    SCOPED_TRACE("escape with the panel open");
    escape_on_a_recording_selection_closes_its_idle_panel();
  }
}

// A scroll capture the daemon refuses to start, and one the user abandons
// with Cancel on its bar: the window the area was drawn on goes either way, instead of
// staying over the screen.
void a_refused_or_abandoned_scroll_capture_closes_its_selector() {
  struct Case {
    const char* name;
    const char* script;
    bool abandoned;
  };
  for (const Case& c : {Case{"refused", "ready\nread\nfail 1 CAPTURE_ERROR no screen\nserve\n", false},
                        Case{"abandoned", "ready\nserve\n", true}}) {
    SCOPED_TRACE(c.name);
    OverlayFixture f(c.script);
    begin_area_capture(f.context, OverlayPurpose::ScrollCapture);
    ASSERT_TRUE(test::waitUntil([&] { return !f.shown_overlays().empty(); }));
    QPointer<AreaOverlay> selector = f.shown_overlays().front();
    drag(selector, QPoint(100, 120), QPoint(400, 620));
    ASSERT_TRUE(test::waitUntil([&] { return f.received_params("start").has_value(); }));
    if (c.abandoned) {
      // Cancel on the capture's control bar, once the bar is up.
      QPointer<QAbstractButton> cancel;
      ASSERT_TRUE(test::waitUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
          if (auto* button = top->findChild<QAbstractButton*>(scroll::kCancelId); button && button->isVisible())
            cancel = button;
        return !cancel.isNull();
      }));
      QTest::mouseClick(cancel, Qt::LeftButton);
    }
    EXPECT_TRUE(test::waitUntil([&] { return !selector || !selector->isVisible(); }))
        << "the selector stays on screen";
    EXPECT_TRUE(test::waitUntil([] { return !scroll::scroll_capture_active().load(); }));
    EXPECT_TRUE(std::ranges::none_of(f.context.overlay_session.prewarmed_windows,
                                     [&](const auto& parked) { return parked.data() == selector.data(); }));
  }
}

// The scroll-capture intent is prepared as every capture is: the tray menu
// closes, an idle recording panel gives way to the selection, and while a
// recording switch is under way the intent waits for it.
void the_scroll_intent_closes_the_tray_menu_and_an_idle_panel_and_waits_for_a_switch() {
  {
    SCOPED_TRACE("menu and panel");
    OverlayFixture f("ready\nserve\n");
    tray_menu::open_tray_menu(std::nullopt, f.context);
    const auto menu = registry::window_handle(registry::WindowKind::TrayMenu);
    ASSERT_TRUE(menu && menu->window());
    QPointer<QWidget> menu_window = menu->window();
    recording::RecordingControl::open_panel(
        f.context, recording::PanelTarget{{100, 100, 800, 600}, std::nullopt, std::nullopt, 1, std::nullopt, false});
    ASSERT_NE(recording::RecordingControl::find_open(), nullptr);

    intents::run_intent(f.context, intents::IntentCode::ScrollCapture, std::nullopt);
    EXPECT_FALSE(registry::window_handle(registry::WindowKind::TrayMenu));
    EXPECT_FALSE(menu_window && menu_window->isVisible());
    EXPECT_TRUE(test::waitUntil([] { return recording::RecordingControl::find_open() == nullptr; }));
    ASSERT_TRUE(test::waitUntil([&] { return !f.shown_overlays().empty(); }));
    EXPECT_EQ(f.shown_overlays().front()->purpose(), OverlayPurpose::ScrollCapture);
  }
  {
    SCOPED_TRACE("switch under way");
    OverlayFixture f("ready\nserve\n");
    f.context.recording_switch.busy = true;
    intents::run_intent(f.context, intents::IntentCode::ScrollCapture, std::nullopt);
    EXPECT_EQ(f.context.recording_switch.target, intents::IntentCode::ScrollCapture);
    EXPECT_TRUE(session_overlays(f.context).empty());
    f.context.recording_switch = {};
  }
}

TEST(AreaOverlayDesktop, ScrollCaptureIsPreparedAndItsSelectorGoesWhenItEnds) {
  test::AllowLoggedErrors expected_errors;
  ASSERT_TRUE(test::waitUntil([] { return native::displays().size() == 1; }, std::chrono::seconds(30)));
  {
    SCOPED_TRACE("selector");
    a_refused_or_abandoned_scroll_capture_closes_its_selector();
  }
  {
    SCOPED_TRACE("intent");
    the_scroll_intent_closes_the_tray_menu_and_an_idle_panel_and_waits_for_a_switch();
  }
}

TEST(AreaOverlayDesktop, EachFrozenPressPaintsTheScreenAsItIsThen) {
  test::AllowLoggedErrors expected_errors;
  ASSERT_TRUE(test::waitUntil([] { return native::displays().size() == 1; }, std::chrono::seconds(30)));
  each_frozen_press_paints_the_screen_as_it_is_then();
}

// The first display's all-in-one window asks for the window list as it opens,
// whatever the target, in screenshot and in record mode; the other display's
// window does not ask.
void the_first_all_in_one_window_lists_the_windows_whatever_the_target() {
  struct Case {
    const char* mode;
    const char* target;
  };
  for (const Case& c : {Case{"screenshot", "area"}, Case{"record", "screen"}}) {
    SCOPED_TRACE(std::string(c.mode) + " " + c.target);
    OverlayFixture f(R"(ready
read
reply 1 {"windows":[{"windowId":77,"title":"Notes","ownerName":"editor","ownerPid":5,"bounds":{"x":1000,"y":100,"width":300,"height":200}}]}
serve
)");
    f.configure([&](config::SettingsConfig& s) {
      s.all_in_one.last_mode = c.mode;
      s.all_in_one.last_targets.screenshot = c.target;
      s.all_in_one.last_targets.record = c.target;
    });
    begin_all_in_one_capture(f.context);
    ASSERT_TRUE(test::waitUntil([&] { return f.shown_overlays().size() == 2; }));
    AreaOverlay* first = session_overlays(f.context)[0];
    AreaOverlay* second = session_overlays(f.context)[1];
    EXPECT_NE(first->target(), AllInOneTarget::Window);
    ASSERT_TRUE(test::waitUntil([&] { return first->window_list().size() == 1; }))
        << ::testing::PrintToString(f.fake.receivedMethods());
    EXPECT_EQ(first->window_list()[0].window_id, 77);
    EXPECT_TRUE(second->window_list().empty());
    EXPECT_EQ(f.fake.receivedMethods(), std::vector<std::string>{"window-selector list"});
  }
}

// "record-screen" on two displays: the display clicked becomes the target and
// no picker stays over either display once the recording panel opens.
void a_display_picked_for_recording_takes_every_picker_away() {
  OverlayFixture f("ready\nserve\n");
  intents::run_intent(f.context, intents::IntentCode::RecordScreen, std::nullopt);
  ASSERT_TRUE(test::waitUntil([&] { return f.shown_overlays().size() == 2; }));
  QPointer<AreaOverlay> left = session_overlays(f.context)[0];
  QPointer<AreaOverlay> right = session_overlays(f.context)[1];
  ASSERT_TRUE(left->display_pick() && right->display_pick());
  EXPECT_EQ(right->purpose(), OverlayPurpose::Recording);
  std::filesystem::create_directories(kArtifacts);
  EXPECT_TRUE(right->grab().toImage().save(QString::fromStdString((kArtifacts / "overlay-display-pick.png").string())));

  QTest::mouseClick(right, Qt::LeftButton, Qt::NoModifier, QPoint(300, 300));
  auto* panel = recording::RecordingControl::find_open();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->target().kind, 0);
  EXPECT_EQ(panel->target().display_id, native::displays()[1].id);
  EXPECT_EQ(panel->target().rect.x, 960);
  EXPECT_FALSE(right && right->isVisible()) << "the picked display keeps its picker";
  EXPECT_TRUE(test::waitUntil([&] { return !left && !right; })) << "a picker stays over a display";
  EXPECT_TRUE(session_overlays(f.context).empty());
  EXPECT_FALSE(f.context.overlay_session.active) << "no overlay is open";
  close_recording_panel();
}

// A click on a window made while the daemon is still listing the windows is
// not lost: the window under it is captured once the list comes.
void a_window_clicked_before_the_list_came_is_captured_when_it_comes() {
  test::TempTree gates;
  const std::filesystem::path gate = gates.root() / "window-list";
  ASSERT_EQ(::mkfifo(gate.c_str(), 0600), 0);
  OverlayFixture f("ready\nread\ngate " + gate.string() + R"(
reply 1 {"windows":[{"windowId":77,"title":"Notes","ownerName":"editor","ownerPid":5,"bounds":{"x":1000,"y":100,"width":300,"height":200}}]}
serve
)");
  intents::run_intent(f.context, intents::IntentCode::CaptureWindow, std::nullopt);
  ASSERT_TRUE(test::waitUntil([&] { return f.shown_overlays().size() == 2; }));
  AreaOverlay* right = session_overlays(f.context)[1];
  ASSERT_TRUE(right->window_pick());
  ASSERT_TRUE(test::waitUntil([&] {
    const auto methods = f.fake.receivedMethods();
    return std::ranges::find(methods, "window-selector list") != methods.end();
  }));
  EXPECT_EQ(f.fake.receivedMethods(), std::vector<std::string>{"window-selector list"});

  // On the window (1100,200 on the screen), in the right display's overlay.
  QTest::mouseClick(right, Qt::LeftButton, Qt::NoModifier, QPoint(1100 - 960, 200));
  ASSERT_TRUE(right->window_list().empty()) << "the list came before the click";
  EXPECT_FALSE(f.received_params("capture-window"));

  // The daemon answers: the gate opens while the fake waits at it.
  int writer = -1;
  ASSERT_TRUE(test::waitUntil([&] { return (writer = ::open(gate.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0; }));
  ::close(writer);
  std::optional<json::Json> params;
  ASSERT_TRUE(test::waitUntil([&] { return (params = f.received_params("capture-window")).has_value(); }))
      << ::testing::PrintToString(f.fake.receivedMethods());
  EXPECT_EQ((*params)["windowId"], 77);
}

// A colour pick taken up over window picking hands back to it when it ends,
// and a window clicked before the list came is not captured meanwhile.
void a_colour_pick_over_window_picking_hands_back_to_it() {
  test::TempTree files;
  const std::filesystem::path gate = files.root() / "window-lists";
  ASSERT_EQ(::mkfifo(gate.c_str(), 0600), 0);
  QImage picture(64, 64, QImage::Format_RGB32);
  picture.fill(Qt::darkCyan);
  const std::string frame = (files / "frame.png").string();
  ASSERT_TRUE(picture.save(QString::fromStdString(frame)));
  const std::string windows =
      R"({"windows":[{"windowId":77,"title":"Notes","ownerName":"editor","ownerPid":5,"bounds":{"x":100,"y":100,"width":300,"height":200}}]})";
  // Each display's window list waits at the gate; then one frame per display.
  OverlayFixture f("ready\nread 2\ngate " + gate.string() + "\nreply 1 " + windows + "\nreply 2 " + windows +
                   "\nread 2\nwrite-path 3 " + frame + "\nreply 3 {}\nwrite-path 4 " + frame + "\nreply 4 {}\nserve\n");
  f.configure([](config::SettingsConfig& s) {
    s.all_in_one.last_mode = "screenshot";
    s.all_in_one.last_targets.screenshot = "window";
  });
  begin_all_in_one_capture(f.context);
  ASSERT_TRUE(test::waitUntil([&] { return f.shown_overlays().size() == 2; }));
  AreaOverlay* left = session_overlays(f.context)[0];
  ASSERT_TRUE(left->window_pick());
  ASSERT_TRUE(test::waitUntil([&] { return f.fake.receivedMethods().size() == 2; }))
      << ::testing::PrintToString(f.fake.receivedMethods());

  // On the window, before its list came; then the colour pick.
  QTest::mouseClick(left, Qt::LeftButton, Qt::NoModifier, QPoint(200, 200));
  ASSERT_TRUE(left->window_list().empty()) << "the list came before the click";
  QTest::mouseClick(left->toolbar()->pick_colour_button(), Qt::LeftButton);
  ASSERT_TRUE(left->colour_pick());
  EXPECT_FALSE(left->window_pick());

  int writer = -1;
  ASSERT_TRUE(test::waitUntil([&] { return (writer = ::open(gate.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0; }));
  ::close(writer);
  ASSERT_TRUE(test::waitUntil([&] { return left->window_list().size() == 1 && left->colour_frame() != nullptr; }))
      << ::testing::PrintToString(f.fake.receivedMethods());
  EXPECT_TRUE(left->colour_pick());
  EXPECT_FALSE(f.received_params("capture-window")) << "the early click captured during the colour pick";

  QTest::keyClick(left, Qt::Key_Escape);
  EXPECT_FALSE(left->colour_pick());
  ASSERT_TRUE(left->window_pick()) << "window picking did not come back";
  QTest::mouseClick(left, Qt::LeftButton, Qt::NoModifier, QPoint(200, 200));
  std::optional<json::Json> params;
  ASSERT_TRUE(test::waitUntil([&] { return (params = f.received_params("capture-window")).has_value(); }))
      << ::testing::PrintToString(f.fake.receivedMethods());
  EXPECT_EQ((*params)["windowId"], 77);
}

// Busy and selecting again while in a session; once parked, a late "busy"
// from a flow that has ended leaves the window parked.
void a_parked_window_stays_parked_when_marked_busy() {
  OverlayFixture f("ready\nserve\n");
  begin_area_capture(f.context, OverlayPurpose::Screenshot);
  ASSERT_TRUE(test::waitUntil([&] { return f.shown_overlays().size() == 2; }));
  AreaOverlay* overlay = session_overlays(f.context)[0];
  overlay->set_busy(true);
  EXPECT_TRUE(overlay->busy());
  EXPECT_FALSE(overlay->parked());
  overlay->set_busy(false);
  EXPECT_FALSE(overlay->busy());

  // Taken and closed at once: the window is parked for a later session.
  ASSERT_FALSE(take_overlay_session(f.context));
  ASSERT_TRUE(overlay->parked());
  overlay->set_busy(true);
  EXPECT_TRUE(overlay->parked());
  EXPECT_FALSE(overlay->busy());
}

// `overlay` at `frame` as Qt has it and as the X server on `display` holds
// its window, and still there once every event Qt's requests so far brought
// back is handled.
void expect_frame(const std::string& display, AreaOverlay* overlay, const QRect& frame) {
  const auto window = native::window_number_of(overlay);
  ASSERT_TRUE(window);
  test::XcbWindowTree server(display);
  EXPECT_TRUE(test::waitUntil([&] { return overlay->geometry() == frame && server.rect(*window) == frame; }))
      << "Qt: " << ::testing::PrintToString(overlay->geometry())
      << ", X server: " << ::testing::PrintToString(server.rect(*window));
  platform::syncToolkit();
  QCoreApplication::processEvents();
  EXPECT_EQ(overlay->geometry(), frame);
  EXPECT_EQ(server.rect(*window), frame);
}

QRect one_pixel_at_origin(const AreaOverlay* overlay) {
  return {overlay->display_bounds().topLeft().toPoint(), QSize(1, 1)};
}

// Windows made ahead wait at 1 x 1 on their display's origin; reused, they
// cover the display; and parked when the session ends, they are 1 x 1 again.
void prewarmed_and_parked_windows_wait_at_one_pixel(const std::string& display) {
  OverlayFixture f("ready\nserve\n");
  AreaOverlay::open_prewarmed_window(f.context);
  ASSERT_EQ(f.context.overlay_session.prewarmed_windows.size(), 2u);
  for (const auto& window : f.context.overlay_session.prewarmed_windows) {
    auto* overlay = qobject_cast<AreaOverlay*>(window.data());
    ASSERT_TRUE(overlay);
    EXPECT_FALSE(overlay->isVisible());
    expect_frame(display, overlay, one_pixel_at_origin(overlay));
  }

  begin_area_capture(f.context, OverlayPurpose::Screenshot);
  ASSERT_TRUE(test::waitUntil([&] { return f.shown_overlays().size() == 2; }));
  EXPECT_TRUE(f.context.overlay_session.prewarmed_windows.empty()) << "the windows made ahead were not reused";
  const auto shown = session_overlays(f.context);
  const std::vector<QPointer<AreaOverlay>> used(shown.begin(), shown.end());
  for (AreaOverlay* overlay : used) expect_frame(display, overlay, overlay->display_bounds().toAlignedRect());

  QTest::keyClick(used[0], Qt::Key_Escape);
  ASSERT_TRUE(test::waitUntil([&] { return f.context.overlay_session.prewarmed_windows.size() == 2; }));
  for (AreaOverlay* overlay : used) {
    ASSERT_TRUE(overlay);
    EXPECT_TRUE(overlay->parked());
    EXPECT_FALSE(overlay->isVisible());
    expect_frame(display, overlay, one_pixel_at_origin(overlay));
  }
}

// One process, one set of test monitors: the scenarios run in turn.
TEST(AreaOverlayDesktop, SelectionCancelAndToolbarOnTwoDisplays) {
  test::AllowLoggedErrors expected_errors;
  TwoDisplays displays;
  {
    SCOPED_TRACE("windows");
    one_window_per_display_primary_first_and_only_the_first_active();
  }
  {
    SCOPED_TRACE("drag");
    a_drag_on_the_second_display_hands_the_coordinator_a_global_capture_area();
  }
  {
    SCOPED_TRACE("small drags");
    small_drags_leave_no_selection_and_send_nothing();
  }
  {
    SCOPED_TRACE("escape");
    escape_ends_the_session_and_releases_the_frozen_screen();
  }
  {
    SCOPED_TRACE("toolbar");
    the_all_in_one_toolbar_switches_mode_and_remembers_the_target();
  }
  {
    SCOPED_TRACE("mode control");
    the_mode_control_shows_the_chosen_mode();
  }
  {
    SCOPED_TRACE("target menu by keyboard");
    the_target_menu_is_chosen_from_with_the_keyboard();
  }
  {
    SCOPED_TRACE("toolbar after text mode");
    the_toolbar_makes_room_for_the_target_trigger_again();
  }
  {
    SCOPED_TRACE("toolbar after an appearance change");
    the_toolbar_follows_a_new_appearance();
  }
  {
    SCOPED_TRACE("magnifier by the edges");
    the_magnifier_stays_on_the_display_by_its_edges();
  }
  {
    SCOPED_TRACE("scroll");
    a_scroll_selection_keeps_its_window_and_starts_the_capture();
  }
  {
    SCOPED_TRACE("first window list");
    the_first_all_in_one_window_lists_the_windows_whatever_the_target();
  }
  {
    SCOPED_TRACE("display pick for recording");
    a_display_picked_for_recording_takes_every_picker_away();
  }
  {
    SCOPED_TRACE("window clicked before the list");
    a_window_clicked_before_the_list_came_is_captured_when_it_comes();
  }
  {
    SCOPED_TRACE("colour pick over window picking");
    a_colour_pick_over_window_picking_hands_back_to_it();
  }
  {
    SCOPED_TRACE("parked stays parked");
    a_parked_window_stays_parked_when_marked_busy();
  }
  {
    SCOPED_TRACE("prewarmed and parked at one pixel");
    prewarmed_and_parked_windows_wait_at_one_pixel(displays.display);
  }
}

}  // namespace
}  // namespace marvokel::capture
