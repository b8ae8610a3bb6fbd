// The video editor's timeline used as a person does: a recording made by the
// built daemon on the test desktop is opened, and real mouse and key events
// go to the lanes, items and handles found by their names. What the user gets
// is checked: the window's pixels, state.json and the exported movie.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFuture>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSlider>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>

#include "app/config/SettingsConfig.h"
#include "app/theme/Theme.h"
#include "app/ui/icon/Icon.h"
#include "app/video/recorder/SideFiles.h"
#include "app/windows/video_editor/SaveDialogAnswer.h"
#include "app/windows/video_editor/VideoEditorWindow.h"
#include "app/windows/video_editor/view/PreviewArea.h"
#include "support/CommandOutput.h"
#include "support/RecordedBundle.h"
#include "support/TempTree.h"
#include "support/TestDesktop.h"

namespace marvokel::video_editor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class TimelineWindowTest : public ::testing::Test {
 protected:
  // Records about `seconds` with the daemon (doing `during` meanwhile) and
  // opens the editor on it.
  void open_recording(double seconds, std::vector<test::DuringRecording> during = {}) {
    test::ensureApplication();
    bundle_ = test::recordBundle(tree_.root(), "Timeline", seconds, json::Json::object(), std::move(during));
    ASSERT_FALSE(bundle_.empty()) << "no recording";
    window_ = std::make_unique<VideoEditorWindow>(nullptr, bundle_,
                                                  VideoEditorDocument::load_project(bundle_, config::SettingsConfig{}));
    window_->resize(1280, 820);
    window_->show();
    ASSERT_TRUE(test::waitUntil([&] { return window_->playback().preview_load_state() == 2; }, 30s));
    ASSERT_TRUE(test::waitUntil([&] { return window_->document().state().segments.size() == 1 && clip(0) != nullptr; }, 20s));
    ASSERT_GT(window_->document().edited_duration(), seconds - 0.1);
  }

  template <typename T = QWidget>
  T* child(const std::string& name) const {
    return window_->findChild<T*>(QString::fromStdString(name));
  }
  // The menu a right click on a timeline item opens, once it shows; null
  // when none does.
  static QMenu* open_item_menu(QWidget* item) {
    QTest::mouseClick(item, Qt::RightButton, {}, QPoint(item->width() / 2, 12));
    QMenu* menu = nullptr;
    test::waitUntil([&] {
      for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == "timeline-item-menu" && top->isVisible()) menu = qobject_cast<QMenu*>(top);
      return menu != nullptr;
    });
    return menu;
  }
  QWidget* clip(std::size_t index) const {
    const auto& clips = window_->document().state().segments;
    return index < clips.size() ? child("clip-" + clips[index].id) : nullptr;
  }
  // `target`'s point at output time t, in the row of `lane`.
  QPoint at(QWidget* target, const char* lane, double t) const {
    QWidget* row = child(lane);
    EXPECT_NE(row, nullptr) << lane;
    const QPoint global = row->mapToGlobal(QPoint(static_cast<int>(std::lround(t * window_->pixels_per_second())), 12));
    return target->mapFromGlobal(global);
  }
  // A drag from output time a to b that starts on `target` (which keeps the
  // pointer until the release, as the pointer grab does).
  void drag(QWidget* target, const char* lane, double a, double b) {
    QTest::mousePress(target, Qt::LeftButton, {}, at(target, lane, a));
    QTest::mouseMove(target, at(target, lane, (a + b) / 2));
    QTest::mouseMove(target, at(target, lane, b));
    QTest::mouseRelease(target, Qt::LeftButton, {}, at(target, lane, b));
  }
  // With the Cut tool, a cut at 6 s; then the part after it is selected and
  // deleted.
  void cut_at_six_seconds() {
    QTest::mouseClick(child("timeline-cut"), Qt::LeftButton);
    QWidget* item = clip(0);
    QTest::mouseClick(item, Qt::LeftButton, {}, at(item, "video", 6.0));
    ASSERT_TRUE(test::waitUntil([&] { return window_->document().state().segments.size() == 2 && clip(1) != nullptr; }));
    QTest::keyClick(window_.get(), Qt::Key_C);
    QWidget* rest = clip(1);
    QTest::mouseClick(rest, Qt::LeftButton, {}, at(rest, "video", 7));
    ASSERT_TRUE(test::waitUntil([&] { return shown("timeline-delete-segment"); }));
    QTest::mouseClick(child("timeline-delete-segment"), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return window_->document().state().segments.size() == 1; }));
  }
  model::VideoEditorState saved() const { return VideoEditorDocument::load_state(bundle_).first; }
  bool saved_clips(std::size_t count) const {
    return test::waitUntil([&] { return saved().segments.size() == count; }, 5s);
  }
  bool shown(const char* name) const {
    QWidget* widget = child(name);
    return widget && widget->isVisible();
  }

  test::TempTree tree_;
  fs::path bundle_;
  std::unique_ptr<VideoEditorWindow> window_;
};

TEST_F(TimelineWindowTest, RulerAndLanesOfTheRecordingAreDrawn) {
  ASSERT_NO_FATAL_FAILURE(open_recording(10.2));
  // The recording's system audio has its own row beside the video.
  for (const char* name : {"timeline-ruler-scroll", "video", "zoom", "drawing", "music-system-audio"})
    ASSERT_TRUE(test::waitUntil([&] { return shown(name); })) << name;
  EXPECT_FALSE(shown("camera"));  // no camera.mov
  auto* preview = child<PreviewArea>("video-editor-preview");
  ASSERT_TRUE(test::waitUntil([&] { return preview->content() == PreviewContent::Frame; }, 20s));

  const QImage image = window_->grab().toImage();
  const fs::path artifacts = fs::path(MARVOKEL_BIN_DIR).parent_path() / "artifacts";
  fs::create_directories(artifacts);
  image.save(QString::fromStdString((artifacts / "video-editor-timeline.png").string()));

  // The clip is drawn in its amber along the video row, the playhead in red.
  QWidget* item = clip(0);
  const QPoint middle = item->mapTo(window_.get(), QPoint(item->width() / 2, 3));
  const QColor amber = image.pixelColor(middle * image.devicePixelRatio());
  EXPECT_GT(amber.red(), 190);
  EXPECT_GT(amber.green(), 90);
  EXPECT_LT(amber.blue(), 60);
  EXPECT_GT(item->width(), 900);  // 10 s at 100 px per second

  // The ruler shows labelled ticks: its text is not one flat colour.
  QWidget* ruler = child("timeline-ruler-scroll");
  const QImage ruler_image = ruler->grab().toImage();
  const QColor background = ruler_image.pixelColor(ruler_image.width() - 5, 2);
  int differing = 0;
  for (int x = 41; x < 140; ++x)
    for (int y = 2; y < 14; ++y)
      if (ruler_image.pixelColor(x, y) != background) ++differing;
  EXPECT_GT(differing, 10);
}

TEST_F(TimelineWindowTest, SelectCutTrimDeleteAndUndoEachStep) {
  ASSERT_NO_FATAL_FAILURE(open_recording(4));
  const std::string first_id = window_->document().state().segments[0].id;
  QWidget* item = clip(0);
  QTest::mouseClick(item, Qt::LeftButton, {}, at(item, "video", 5));
  EXPECT_TRUE(window_->document().is_selected_id(first_id));
  ASSERT_TRUE(test::waitUntil([&] { return shown("video-timeline-speed-focus"); }));
  EXPECT_FALSE(shown("video-timeline-delete-focus"));  // one clip cannot be deleted

  // The Cut tool: a click at 2.0 s cuts the clip there and moves the playhead.
  QTest::mouseClick(child("timeline-cut"), Qt::LeftButton);
  ASSERT_TRUE(window_->cut_tool());
  QTest::mouseClick(item, Qt::LeftButton, {}, at(item, "video", 2.0));
  ASSERT_TRUE(saved_clips(2));
  {
    const auto clips = saved().segments;
    EXPECT_DOUBLE_EQ(clips[0].original_end, 2.0);
    EXPECT_DOUBLE_EQ(clips[1].original_start, 2.0);
    EXPECT_EQ(clips[1].id, first_id + "-2000");
  }
  EXPECT_DOUBLE_EQ(window_->playback().playhead(), 2.0);
  QTest::keyClick(window_.get(), Qt::Key_C);  // the Cut tool off again
  ASSERT_FALSE(window_->cut_tool());

  // Dragging the first clip's end handle far left stops half a second in.
  ASSERT_TRUE(test::waitUntil([&] { return child("clip-handle-" + first_id + "-end") != nullptr; }));
  QWidget* handle = child("clip-handle-" + first_id + "-end");
  drag(handle, "video", 1.98, 0.1);
  ASSERT_TRUE(test::waitUntil([&] { return saved().segments[0].original_end == 0.5; }, 5s));
  EXPECT_TRUE(window_->document().is_selected_id(first_id));
  EXPECT_DOUBLE_EQ(window_->playback().playhead(), 0);  // the trimmed clip shows from its start
  ASSERT_TRUE(test::waitUntil([&] { return shown("video-timeline-delete-focus"); }));

  // Delete removes the selected clip.
  QTest::keyClick(window_.get(), Qt::Key_Delete);
  ASSERT_TRUE(saved_clips(1));
  EXPECT_EQ(saved().segments[0].id, first_id + "-2000");
  EXPECT_FALSE(window_->document().selection().has_value());

  // Each undo brings one step back: the deletion, the trim, the cut.
  QTest::keyClick(window_.get(), Qt::Key_Z, Qt::ControlModifier);
  ASSERT_TRUE(saved_clips(2));
  EXPECT_DOUBLE_EQ(saved().segments[0].original_end, 0.5);
  QTest::keyClick(window_.get(), Qt::Key_Z, Qt::ControlModifier);
  ASSERT_TRUE(test::waitUntil([&] { return saved().segments[0].original_end == 2.0; }, 5s));
  QTest::keyClick(window_.get(), Qt::Key_Z, Qt::ControlModifier);
  ASSERT_TRUE(saved_clips(1));
  EXPECT_EQ(saved().segments[0].id, first_id);

  // Ctrl+Y redoes the cut, as Linux programs redo; Ctrl+Shift+Z the trim.
  QTest::keyClick(window_.get(), Qt::Key_Y, Qt::ControlModifier);
  ASSERT_TRUE(saved_clips(2));
  EXPECT_DOUBLE_EQ(saved().segments[0].original_end, 2.0);
  QTest::keyClick(window_.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_TRUE(test::waitUntil([&] { return saved().segments[0].original_end == 0.5; }, 5s));
}

TEST_F(TimelineWindowTest, AShorterVideoTakesThePlayheadToItsNewEnd) {
  ASSERT_NO_FATAL_FAILURE(open_recording(6));
  QTest::mouseClick(child("timeline-cut"), Qt::LeftButton);
  QTest::mouseClick(clip(0), Qt::LeftButton, {}, at(clip(0), "video", 2.0));
  QTest::keyClick(window_.get(), Qt::Key_C);
  ASSERT_TRUE(test::waitUntil([&] { return window_->document().state().segments.size() == 2 && clip(0) != nullptr; }));
  QTest::mouseClick(clip(0), Qt::LeftButton, {}, at(clip(0), "video", 1.0));
  ASSERT_TRUE(window_->document().is_selected_id(window_->document().state().segments[0].id));
  auto* time = child<QLabel>("video-timeline-time");
  ASSERT_NE(time, nullptr);
  // The label reads "playhead / duration"; at the end both halves agree.
  const auto at_end = [&] {
    const QStringList halves = time->text().split(" / ");
    return halves.size() == 2 && halves[0] == halves[1];
  };

  // Deleting the first piece from the end of the video.
  QTest::keyClick(window_.get(), Qt::Key_End);
  const double full = window_->document().edited_duration();
  ASSERT_NEAR(window_->playback().playhead(), full - 0.01, 1e-9);
  QTest::keyClick(window_.get(), Qt::Key_Delete);
  ASSERT_TRUE(test::waitUntil([&] { return window_->document().state().segments.size() == 1; }));
  const double shorter = window_->document().edited_duration();
  ASSERT_LT(shorter, full - 1);
  EXPECT_DOUBLE_EQ(window_->playback().playhead(), shorter);
  EXPECT_TRUE(test::waitUntil(at_end)) << time->text().toStdString();
  // The preview shows the frame at the new end.
  auto* preview = child<PreviewArea>("video-editor-preview");
  EXPECT_TRUE(test::waitUntil([&] { return preview->content() == PreviewContent::Frame; }, 10s));
  const fs::path artifacts = fs::path(MARVOKEL_BIN_DIR).parent_path() / "artifacts";
  fs::create_directories(artifacts);
  window_->grab().save(QString::fromStdString((artifacts / "video-editor-shorter-video.png").string()));

  // Redo shortens it as well.
  QTest::keyClick(window_.get(), Qt::Key_Z, Qt::ControlModifier);
  ASSERT_TRUE(test::waitUntil([&] { return window_->document().state().segments.size() == 2; }));
  QTest::keyClick(window_.get(), Qt::Key_End);
  ASSERT_NEAR(window_->playback().playhead(), full - 0.01, 1e-9);
  QTest::keyClick(window_.get(), Qt::Key_Y, Qt::ControlModifier);
  ASSERT_TRUE(test::waitUntil([&] { return window_->document().state().segments.size() == 1; }));
  EXPECT_DOUBLE_EQ(window_->playback().playhead(), shorter);
  EXPECT_TRUE(test::waitUntil(at_end)) << time->text().toStdString();
}

TEST_F(TimelineWindowTest, ZoomRangesAreDrawnOnTheZoomRowWithoutOverlap) {
  ASSERT_NO_FATAL_FAILURE(open_recording(9));
  QWidget* lane = child("zoom");
  ASSERT_NE(lane, nullptr);
  drag(lane, "zoom", 1, 3);
  ASSERT_TRUE(test::waitUntil([&] { return saved().zoom_segments.size() == 1; }, 5s));
  const model::ZoomSegment made = saved().zoom_segments[0];
  EXPECT_DOUBLE_EQ(made.start_time, 1);
  EXPECT_DOUBLE_EQ(made.end_time, 3);
  EXPECT_DOUBLE_EQ(made.zoom_level, 1.5);
  EXPECT_TRUE(window_->document().is_selected_id(made.id));
  ASSERT_TRUE(test::waitUntil([&] { return child("clip-" + made.id) != nullptr; }));

  // A range over the existing one is refused; a click further on makes 3 s.
  drag(lane, "zoom", 4, 2.5);
  QTest::mouseClick(lane, Qt::LeftButton, {}, at(lane, "zoom", 5));
  ASSERT_TRUE(test::waitUntil([&] { return saved().zoom_segments.size() == 2; }, 5s));
  const auto zooms = saved().zoom_segments;
  EXPECT_DOUBLE_EQ(zooms[0].end_time, 3);
  EXPECT_DOUBLE_EQ(zooms[1].start_time, 5);
  EXPECT_DOUBLE_EQ(zooms[1].end_time, 8);

  // Moving the first onto the second leaves it where it was; a free place takes it.
  QWidget* item = child("clip-" + made.id);
  drag(item, "zoom", 2, 6.5);
  QTest::qWait(50);
  EXPECT_DOUBLE_EQ(window_->document().state().zoom_segments[0].start_time, 1);
  drag(item, "zoom", 2, 1.5);
  EXPECT_DOUBLE_EQ(window_->document().state().zoom_segments[0].start_time, 0.5);
  // Each gesture was one undo step.
  const std::size_t steps = window_->document().undo_stack().size();
  QTest::keyClick(window_.get(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(window_->document().state().zoom_segments[0].start_time, 1);
  EXPECT_EQ(window_->document().undo_stack().size(), steps - 1);

  // The item's menu: its level ticked, a new level chosen from the submenu.
  QMenu* menu = open_item_menu(item);
  ASSERT_NE(menu, nullptr);
  auto* levels = menu->findChild<QMenu*>("timeline-item-menu-zoom-level");
  ASSERT_NE(levels, nullptr);
  QAction* two = nullptr;
  for (QAction* action : levels->actions()) {
    if (action->text() == "1.5x") {
      EXPECT_TRUE(action->isChecked());
    }
    if (action->text() == "2x") two = action;
  }
  ASSERT_NE(two, nullptr);
  for (QAction* action : menu->actions()) {
    if (action->text() == "Delete Others") {
      EXPECT_TRUE(action->isEnabled());  // two zoom items
    }
  }
  // Every entry carries its icon; the deleting ones stand out in another colour.
  auto pixels = [](const QIcon& icon) { return icon.pixmap(14, 14).toImage().convertToFormat(QImage::Format_ARGB32); };
  auto shape = [&](const QIcon& icon) {
    QImage alpha = pixels(icon);
    for (int y = 0; y < alpha.height(); ++y)
      for (int x = 0; x < alpha.width(); ++x) alpha.setPixel(x, y, qRgba(0, 0, 0, qAlpha(alpha.pixel(x, y))));
    return alpha;
  };
  auto ink = [&](const QIcon& icon) {  // the colour of the most opaque pixel
    const QImage image = pixels(icon);
    QRgb most = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (qAlpha(image.pixel(x, y)) > qAlpha(most)) most = image.pixel(x, y);
    return QColor(most).rgb();
  };
  const std::pair<const char*, const char*> icons[] = {
      {"Zoom Level", "zoom-in"}, {"Apply zoom to All", "copy"}, {"Delete", "trash-2"}, {"Delete Others", "trash-2"}};
  std::map<std::string, QIcon> shown;
  for (QAction* action : menu->actions())
    if (!action->isSeparator()) shown[action->text().toStdString()] = action->icon();
  for (const auto& [text, name] : icons) {
    SCOPED_TRACE(text);
    ASSERT_TRUE(shown.contains(text));
    ASSERT_FALSE(shown[text].isNull());
    EXPECT_EQ(shape(shown[text]), shape(icon::tinted_icon(name, 14, Qt::black)));
  }
  EXPECT_NE(ink(shown["Delete"]), ink(shown["Apply zoom to All"]));
  EXPECT_EQ(ink(shown["Delete Others"]), ink(shown["Apply zoom to All"]));
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(levels->menuAction()).center());
  ASSERT_TRUE(test::waitUntil([&] { return levels->isVisible(); }));
  QTest::mouseClick(levels, Qt::LeftButton, {}, levels->actionGeometry(two).center());
  ASSERT_TRUE(test::waitUntil([&] { return saved().zoom_segments[0].zoom_level == 2.0; }, 5s));
}

// The app's colours, as it runs: "Delete" reads in the danger colour, its
// text and not only its icon, so the danger pixels of its row spread well
// past the 14 px icon. The other entries have none.
TEST_F(TimelineWindowTest, TheDeleteEntryOfAnItemMenuReadsInTheDangerColour) {
  test::ensureApplication();
  theme::ThemeContext themes;
  themes.init_provider();
  theme::install(themes, 1, "default");
  ASSERT_NO_FATAL_FAILURE(open_recording(9));
  QWidget* lane = child("zoom");
  ASSERT_NE(lane, nullptr);
  drag(lane, "zoom", 1, 3);
  QTest::mouseClick(lane, Qt::LeftButton, {}, at(lane, "zoom", 5));
  ASSERT_TRUE(test::waitUntil([&] { return saved().zoom_segments.size() == 2; }, 5s));
  QWidget* item = nullptr;
  ASSERT_TRUE(test::waitUntil([&] { return (item = child("clip-" + saved().zoom_segments[0].id)) != nullptr; }));
  QMenu* menu = open_item_menu(item);
  ASSERT_NE(menu, nullptr);
  const QImage drawn = menu->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const fs::path artifacts = fs::path(MARVOKEL_BIN_DIR).parent_path() / "artifacts";
  fs::create_directories(artifacts);
  drawn.save(QString::fromStdString((artifacts / "video-editor-zoom-item-menu.png").string()));
  const QColor danger = menu->palette().color(QPalette::BrightText);
  const auto distance = [](QColor a, QColor b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
  };
  // A danger colour the menu's own colours could pass for would prove nothing.
  ASSERT_GT(distance(danger, menu->palette().color(QPalette::Window)), 150);
  ASSERT_GT(distance(danger, menu->palette().color(QPalette::WindowText)), 150);
  const qreal scale = drawn.devicePixelRatio();
  auto danger_span = [&](QAction* action) {  // width of the danger-coloured pixels of the entry's row
    const QRect row = menu->actionGeometry(action);
    int left = std::numeric_limits<int>::max(), right = -1;
    for (int y = static_cast<int>(row.top() * scale); y < static_cast<int>((row.bottom() + 1) * scale); ++y)
      for (int x = static_cast<int>(row.left() * scale); x < static_cast<int>((row.right() + 1) * scale); ++x) {
        if (distance(drawn.pixelColor(x, y), danger) < 60) {
          left = std::min(left, x);
          right = std::max(right, x);
        }
      }
    return right < 0 ? 0 : static_cast<int>((right - left + 1) / scale);
  };
  std::vector<std::string> entries;
  for (QAction* action : menu->actions()) {
    if (action->isSeparator()) continue;
    SCOPED_TRACE(action->text().toStdString());
    entries.push_back(action->text().toStdString());
    EXPECT_TRUE(action->isEnabled());
    if (action->text() == "Delete") {
      EXPECT_GT(danger_span(action), 3 * 14);
    } else {
      EXPECT_EQ(danger_span(action), 0);
    }
  }
  EXPECT_EQ(entries, (std::vector<std::string>{"Zoom Level", "Apply zoom to All", "Delete", "Delete Others"}));
  menu->close();
}

TEST_F(TimelineWindowTest, ClipsReorderAndChangeSpeedFromTheTimeline) {
  ASSERT_NO_FATAL_FAILURE(open_recording(4));
  const std::string first = window_->document().state().segments[0].id;
  QTest::mouseClick(child("timeline-cut"), Qt::LeftButton);
  QTest::mouseClick(clip(0), Qt::LeftButton, {}, at(clip(0), "video", 2.0));
  QTest::keyClick(window_.get(), Qt::Key_C);
  ASSERT_TRUE(test::waitUntil([&] { return window_->document().state().segments.size() == 2 && clip(1) != nullptr; }));
  const std::string second = window_->document().state().segments[1].id;
  auto order = [&] {
    std::vector<std::string> ids;
    for (const auto& c : window_->document().state().segments) ids.push_back(c.id);
    return ids;
  };

  // Alt+Left moves the selected clip one place earlier.
  QTest::mouseClick(clip(1), Qt::LeftButton, {}, at(clip(1), "video", 3.0));
  ASSERT_TRUE(window_->document().is_selected_id(second));
  QTest::keyClick(window_.get(), Qt::Key_Left, Qt::AltModifier);
  EXPECT_EQ(order(), (std::vector<std::string>{second, first}));

  // Dragging it past the other clip's middle puts it back after it.
  ASSERT_TRUE(test::waitUntil([&] { return child("clip-" + second) != nullptr; }));
  drag(child("clip-" + second), "video", 1.0, window_->document().edited_duration() - 0.05);
  EXPECT_EQ(order(), (std::vector<std::string>{first, second}));

  // The speed buttons act on the selected clip.
  if (!window_->document().is_selected_id(second)) QTest::mouseClick(clip(1), Qt::LeftButton, {}, at(clip(1), "video", 3.0));
  ASSERT_TRUE(window_->document().is_selected_id(second));
  ASSERT_TRUE(test::waitUntil([&] { return shown("timeline-speed-up"); }));
  const double before = window_->document().edited_duration();
  QTest::mouseClick(child("timeline-speed-up"), Qt::LeftButton);
  EXPECT_EQ(window_->document().state().segments[1].speed, 1.25);
  ASSERT_TRUE(test::waitUntil([&] { return child<QLabel>("video-timeline-speed")->text() == "1.25x"; }));
  EXPECT_NEAR(window_->document().edited_duration(), 2.0 + (before - 2.0) / 1.25, 1e-9);
}

TEST_F(TimelineWindowTest, TheZoomTabEditsTheRangeSelectedOnTheTimeline) {
  ASSERT_NO_FATAL_FAILURE(open_recording(6));
  QTest::mouseClick(child("video-tab-zoom"), Qt::LeftButton);
  const auto level_slider = [&]() -> QSlider* {
    for (QSlider* slider : window_->findChildren<QSlider*>())
      if (slider->objectName().startsWith("zoom-level") && slider->isVisible()) return slider;
    return nullptr;
  };
  ASSERT_TRUE(test::waitUntil([&] { return shown("video-panel"); }));
  EXPECT_EQ(level_slider(), nullptr);  // nothing selected yet

  // A range made on the zoom row is selected, and the tab shows its settings.
  drag(child("zoom"), "zoom", 1, 3);
  ASSERT_TRUE(test::waitUntil([&] { return saved().zoom_segments.size() == 1; }, 5s));
  ASSERT_TRUE(test::waitUntil([&] { return level_slider() != nullptr; }));
  QSlider* level = level_slider();
  QTest::mouseClick(level, Qt::LeftButton, {}, QPoint(level->width() - 2, level->height() / 2));
  QTest::keyClick(level_slider(), Qt::Key_End);
  ASSERT_TRUE(test::waitUntil([&] { return saved().zoom_segments[0].zoom_level == 3.0; }, 5s));
  const auto label_shown = [&](const QString& text) {
    for (const QLabel* label : window_->findChildren<QLabel*>())
      if (label->isVisible() && label->text() == text) return true;
    return false;
  };
  EXPECT_TRUE(test::waitUntil([&] { return label_shown("300%"); }));
}

TEST_F(TimelineWindowTest, AutomaticZoomStaysInsideTheCutTimeline) {
  // Clicks at three places of the screen, about 2, 5 and 8 s in.
  const auto click_at = [](int x, int y) {
    return [x, y] {
      const auto result = test::command_output("xdotool mousemove --sync " + std::to_string(x) + " " +
                                               std::to_string(y) + " click 1 2>&1");
      EXPECT_EQ(result.status, 0) << result.out;
    };
  };
  ASSERT_NO_FATAL_FAILURE(open_recording(9.2, {{2.0, click_at(100, 100)}, {5.0, click_at(400, 300)},
                                               {8.0, click_at(700, 500)}}));
  const auto cursor = recorder::load_cursor_data(bundle_);
  ASSERT_TRUE(cursor.has_value());
  std::vector<double> presses;
  for (const auto& event : cursor->events)
    if (event.type == "down") presses.push_back(event.timestamp);
  ASSERT_EQ(presses.size(), 3u) << "the daemon did not record the clicks";

  ASSERT_NO_FATAL_FAILURE(cut_at_six_seconds());
  const double length = window_->document().edited_duration();
  ASSERT_NEAR(length, 6.0, 1e-9);

  QTest::mouseClick(child("video-tab-zoom"), Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return shown("zoom-auto-generate"); }));
  QTest::mouseClick(child("zoom-auto-generate"), Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return !saved().zoom_segments.empty(); }, 5s));
  const auto zooms = saved().zoom_segments;
  for (const auto& zoom : zooms) {
    EXPECT_GE(zoom.start_time, 0) << zoom.id;
    EXPECT_LE(zoom.end_time, length) << zoom.id << " runs to " << zoom.end_time;
  }
  // The clicks the timeline still shows are zoomed onto.
  for (const double press : presses) {
    if (press >= length) continue;
    EXPECT_TRUE(std::any_of(zooms.begin(), zooms.end(),
                            [&](const auto& z) { return z.start_time <= press && press <= z.end_time; }))
        << "no zoom at " << press;
  }
  const fs::path artifacts = fs::path(MARVOKEL_BIN_DIR).parent_path() / "artifacts";
  fs::create_directories(artifacts);
  window_->grab().save(QString::fromStdString((artifacts / "video-editor-auto-zoom-cut.png").string()));
}

TEST_F(TimelineWindowTest, ExportAfterCuttingToSixSeconds) {
  ASSERT_NO_FATAL_FAILURE(open_recording(10.2));
  window_->document().set_export_open_in_finder(false);  // no file manager on the test desktop
  const fs::path output = tree_ / "cut.mp4";
  window_->commands().set_save_dialog(test_support::save_dialog_answering(output));
  ASSERT_NO_FATAL_FAILURE(cut_at_six_seconds());
  EXPECT_NEAR(window_->document().edited_duration(), 6.0, 1e-9);

  // Export from the export tab's button, as the user does.
  QTest::mouseClick(child("video-tab-export"), Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return shown("export-start"); }));
  QTest::mouseClick(child("export-start"), Qt::LeftButton);
  // The export is written under another name and renamed when whole.
  ASSERT_TRUE(test::waitUntil([&] { return fs::exists(output) && !window_->exporting(); }, 180s));
  const test::MovieProbe movie = test::probeMovie(output);
  ASSERT_TRUE(movie.read) << output;
  EXPECT_NEAR(movie.duration, 6.0, 0.1);
}

// Renaming the project from its popover moves the bundle; the preview lets go
// of the old bundle's files first (no frame is asked of it once the bundle
// moved) and comes back on the new one.
TEST_F(TimelineWindowTest, RenamingTheProjectReleasesThePreviewBeforeTheBundleMoves) {
  ASSERT_NO_FATAL_FAILURE(open_recording(3));
  ASSERT_TRUE(test::waitUntil([&] { return !window_->playback().frame_request_stats().in_flight; }, 20s));
  QAbstractButton* info = nullptr;
  for (auto* button : window_->findChildren<QAbstractButton*>("video-project-path"))
    if (button->isVisible()) info = button;
  ASSERT_NE(info, nullptr);
  QTest::mouseClick(info, Qt::LeftButton);
  QLineEdit* name = nullptr;
  ASSERT_TRUE(test::waitUntil([&] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->objectName() == "video-project-path-popover" && top->isVisible())
        name = top->findChild<QLineEdit*>("video-project-name");
    return name != nullptr;
  }));
  name->selectAll();
  QTest::keyClicks(name, "Moved");
  QAbstractButton* save = name->window()->findChild<QAbstractButton*>("video-project-rename-save");
  ASSERT_NE(save, nullptr);
  QTest::mouseClick(save, Qt::LeftButton);
  const fs::path moved = tree_ / "Moved.marvokel";
  ASSERT_TRUE(fs::is_directory(moved));
  ASSERT_FALSE(fs::exists(bundle_));
  const auto before = window_->playback().frame_request_stats().jobs_started;
  window_->playback().seek(2.0);
  EXPECT_EQ(window_->playback().frame_request_stats().jobs_started, before) << "a frame was asked of the moved bundle's renderer";
  ASSERT_TRUE(test::waitUntil([&] { return window_->playback().preview_load_state() == 2; }, 30s));
  ASSERT_TRUE(test::waitUntil([&] {
    const auto stats = window_->playback().frame_request_stats();
    return stats.last_job_time == 2.0 && !stats.in_flight;
  }, 20s));
  EXPECT_FALSE(window_->playback().current_frame().isNull());
  EXPECT_EQ(window_->document().recording_path(), std::optional<fs::path>(moved));
}

}  // namespace
}  // namespace marvokel::video_editor
