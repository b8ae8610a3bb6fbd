#include "app/windows/video_editor/panels/PanelRows.h"

#include <memory>

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QScrollBar>
#include <QSlider>

#include <gtest/gtest.h>

#include "app/theme/Theme.h"
#include "app/windows/video_editor/panels/SharedElements.h"
#include "support/QtApp.h"

namespace marvokel::panels {
namespace {

class PanelRowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::qt_app();
    palette = theme::current_palette(context);
  }
  theme::ThemeContext context;
  theme::Palette palette;
};

TEST_F(PanelRowsTest, ScaffoldWrapsEverySectionUnderItsTabAndIndex) {
  auto scroll = std::make_shared<ScrollHandle>();
  std::unique_ptr<QWidget> single(panel_scaffold("camera", scroll, {new QLabel("only")}));
  EXPECT_NE(single->findChild<QWidget*>("video-sidebar-camera-0"), nullptr);
  EXPECT_NE(single->findChild<QScrollArea*>("video-panel"), nullptr);
  EXPECT_NE(single->findChild<QScrollBar*>("video-panel-scrollbar"), nullptr);

  std::unique_ptr<QWidget> three(panel_scaffold("first-frame", scroll, {new QLabel("a"), new QLabel("b"), new QLabel("c")}));
  auto* last = three->findChild<QWidget*>("video-sidebar-first-frame-2");
  ASSERT_NE(last, nullptr);
  ASSERT_NE(last->findChild<QLabel*>(), nullptr);
  EXPECT_EQ(last->findChild<QLabel*>()->text(), "c");
}

TEST_F(PanelRowsTest, TheScrollPositionSurvivesARebuild) {
  auto scroll = std::make_shared<ScrollHandle>();
  std::vector<QWidget*> tall;
  for (int i = 0; i < 30; ++i) {
    auto* block = new QLabel(QString("row %1").arg(i));
    block->setMinimumHeight(60);
    tall.push_back(block);
  }
  std::unique_ptr<QWidget> first(panel_scaffold("zoom", scroll, tall));
  first->resize(300, 400);
  first->show();
  auto* area = first->findChild<QScrollArea*>("video-panel");
  area->verticalScrollBar()->setValue(250);
  EXPECT_EQ(scroll->offset, 250);
  first.reset();

  std::vector<QWidget*> again;
  for (int i = 0; i < 30; ++i) {
    auto* block = new QLabel(QString("row %1").arg(i));
    block->setMinimumHeight(60);
    again.push_back(block);
  }
  std::unique_ptr<QWidget> second(panel_scaffold("zoom", scroll, again));
  second->resize(300, 400);
  second->show();
  EXPECT_EQ(second->findChild<QScrollArea*>("video-panel")->verticalScrollBar()->value(), 250);
}

TEST_F(PanelRowsTest, SwitchAndSelectRowsReportNewValues) {
  std::vector<bool> toggles;
  std::unique_ptr<QWidget> row(switch_row("Show", "thing-visible", false, palette, [&](bool v) { toggles.push_back(v); }));
  auto* toggle = find_switch(row.get(), "thing-visible");
  ASSERT_NE(toggle, nullptr);
  EXPECT_EQ(toggle->accessibleName(), "Show");
  toggle->click();
  EXPECT_EQ(toggles, std::vector<bool>{true});

  std::vector<std::string> picks;
  std::unique_ptr<QWidget> select(select_row("Size", "thing-size", {{"s", "Small"}, {"l", "Large"}}, "x", palette,
                                             [&](std::string v) { picks.push_back(std::move(v)); }));
  auto* combo = select->findChild<QComboBox*>("thing-size");
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->currentIndex(), -1);  // a value outside the table shows nothing
  Q_EMIT combo->activated(1);
  EXPECT_EQ(picks, std::vector<std::string>{"l"});
}

TEST_F(PanelRowsTest, ASliderDragIsOneGestureWithSnappedValues) {
  std::vector<std::string> events;
  SliderSpec spec;
  spec.base_id = "zoom-level";
  spec.label = "Zoom Level";
  spec.minimum = 1;
  spec.maximum = 3;
  spec.value = 1;
  std::unique_ptr<QWidget> block(slider_block(spec, palette,
                                              {.drag_started = [&] { events.push_back("begin"); },
                                               .changed = [&](double v) { events.push_back(std::to_string(v)); },
                                               .drag_ended = [&] { events.push_back("commit"); }}));
  auto* slider = block->findChild<QSlider*>("zoom-level");
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(slider->value(), 0);
  Q_EMIT slider->sliderPressed();
  slider->setValue(185);  // raw 1.37 snaps to 1.25
  Q_EMIT slider->sliderReleased();
  EXPECT_EQ(events, (std::vector<std::string>{"begin", std::to_string(1.25), "commit"}));

  SliderSpec repeated;
  repeated.base_id = "music-volume";
  repeated.suffix = "m1";
  repeated.maximum = 2;
  repeated.value = 1;
  std::unique_ptr<QWidget> music(slider_block(repeated, palette, {}));
  auto* volume = music->findChild<QSlider*>("music-volume-m1");
  ASSERT_NE(volume, nullptr);
  EXPECT_EQ(volume->value(), kSliderResolution / 2);
  volume->setValue(10);  // no handlers: nothing to call, nothing breaks
}

TEST_F(PanelRowsTest, PickerFocusPointNeedsALaidOutPickerAndClamps) {
  PickerBoundsCell cell;
  EXPECT_FALSE(picker_focus_point(cell, 10, 10));
  record_picker_bounds(cell, {100, 50, 0, 80});
  EXPECT_FALSE(picker_focus_point(cell, 100, 50));
  record_picker_bounds(cell, {100, 50, 200, 100});
  EXPECT_EQ(picker_focus_point(cell, 100, 50), (std::pair{0.0, 0.0}));
  EXPECT_EQ(picker_focus_point(cell, 300, 100), (std::pair{1.0, 0.5}));
  EXPECT_EQ(picker_focus_point(cell, 400, 0), (std::pair{1.0, 0.0}));
}

}  // namespace
}  // namespace marvokel::panels
