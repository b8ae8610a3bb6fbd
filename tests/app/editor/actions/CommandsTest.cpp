// The editor's commands on a bare editor state: tool choice, copy, cut,
// paste, delete, select all, crop with its undo, cancel, zoom steps.
#include <gtest/gtest.h>

#include "app/editor/actions/Commands.h"
#include "CommandFixture.h"

namespace marvokel::actions {
namespace {

using editor::EditorTool;

TEST(SelectToolTest, ToolsSwitchAndTheWallpaperToolToggles) {
  CommandFixture f;
  struct Case {
    EditorTool from, to, expected;
    bool changed;
  };
  const Case cases[] = {
      {EditorTool::Select, EditorTool::Pen, EditorTool::Pen, true},
      {EditorTool::Pen, EditorTool::Pen, EditorTool::Pen, false},
      {EditorTool::Wallpaper, EditorTool::Wallpaper, EditorTool::Select, true},
      {EditorTool::Wallpaper, EditorTool::Crop, EditorTool::Crop, true},
  };
  for (const auto& c : cases) {
    f.s.tool = c.from;
    f.refreshes = 0;
    EXPECT_EQ(select_tool(f.s, f.hooks, c.to), c.changed);
    EXPECT_EQ(f.s.tool, c.expected);
    EXPECT_EQ(f.refreshes > 0, c.changed);
  }
  // Leaving the wallpaper tool marks it left; leaving crop drops the rectangle.
  f.s.tool = EditorTool::Wallpaper;
  f.s.wallpaper_tool_left = false;
  select_tool(f.s, f.hooks, EditorTool::Pen);
  EXPECT_TRUE(f.s.wallpaper_tool_left);
  f.s.tool = EditorTool::Crop;
  f.s.crop = editor::CropRect{1, 2, 3, 4};
  select_tool(f.s, f.hooks, EditorTool::Select);
  EXPECT_FALSE(f.s.crop.has_value());
}

TEST(ClipboardCommandsTest, CopyAndPasteTwoAnnotationsAsOneStep) {
  CommandFixture f;
  f.start({rectangle("ann-1", 10, 10, 20, 20), rectangle("ann-2", 50, 50, 5, 5), rectangle("ann-3", 0, 0, 1, 1)});
  f.s.id_counter = 3;
  f.s.selection = {"ann-3", "ann-1"};
  ASSERT_TRUE(copy_annotations(f.s, f.hooks));
  // In list order, not selection order.
  EXPECT_EQ(ids(f.s.annotation_clipboard), (std::vector<std::string>{"ann-1", "ann-3"}));

  paste_annotations(f.s, f.hooks);
  EXPECT_EQ(ids(f.s.annotations()), (std::vector<std::string>{"ann-1", "ann-2", "ann-3", "ann-4", "ann-5"}));
  EXPECT_EQ(f.s.selection, (std::vector<std::string>{"ann-4", "ann-5"}));
  EXPECT_EQ(origin(f.s.annotations()[3]), (std::pair<double, double>{22, 22}));
  EXPECT_EQ(origin(f.s.annotations()[4]), (std::pair<double, double>{12, 12}));
  // The clipboard stays where it was: a second paste lands on the first.
  paste_annotations(f.s, f.hooks);
  EXPECT_EQ(origin(f.s.annotations()[5]), (std::pair<double, double>{22, 22}));

  undo(f.s, f.hooks);
  undo(f.s, f.hooks);
  EXPECT_EQ(ids(f.s.annotations()), (std::vector<std::string>{"ann-1", "ann-2", "ann-3"}));
}

TEST(ClipboardCommandsTest, CopyWithoutSelectionLeavesTheScreenshotToTheCaller) {
  CommandFixture f;
  f.start({rectangle("ann-1", 0, 0, 5, 5)});
  f.s.annotation_clipboard = {rectangle("old", 1, 1, 1, 1)};
  EXPECT_FALSE(copy_annotations(f.s, f.hooks));
  f.s.selection = {"ann-9"};  // selected id no longer in the list
  EXPECT_FALSE(copy_annotations(f.s, f.hooks));
  EXPECT_EQ(ids(f.s.annotation_clipboard), std::vector<std::string>{"old"});
  // Cut with nothing selected changes nothing.
  f.s.selection.clear();
  const auto steps = f.s.history.size();
  cut_annotations(f.s, f.hooks);
  EXPECT_EQ(f.s.history.size(), steps);
  // Paste with an empty clipboard neither records nor redraws.
  f.s.annotation_clipboard.clear();
  f.refreshes = 0;
  paste_annotations(f.s, f.hooks);
  EXPECT_EQ(f.s.history.size(), steps);
  EXPECT_EQ(f.refreshes, 0);
}

TEST(ClipboardCommandsTest, CutCopiesThenDeletes) {
  CommandFixture f;
  f.start({rectangle("ann-1", 0, 0, 5, 5), rectangle("ann-2", 9, 9, 5, 5)});
  f.s.selection = {"ann-2"};
  cut_annotations(f.s, f.hooks);
  EXPECT_EQ(ids(f.s.annotation_clipboard), std::vector<std::string>{"ann-2"});
  EXPECT_EQ(ids(f.s.annotations()), std::vector<std::string>{"ann-1"});
  EXPECT_TRUE(f.s.selection.empty());
}

TEST(DeleteSelectionTest, RemainingMarkersAreRenumberedFromTheStartValue) {
  CommandFixture f;
  f.s.style.number_start_value = 3;
  f.s.style.number_style = "roman";
  f.start({marker("ann-1", 3), marker("ann-2", 4), rectangle("ann-3", 0, 0, 5, 5), marker("ann-4", 5),
           marker("ann-5", 6), marker("ann-6", 7)});
  f.s.selection = {"ann-1", "ann-4", "ann-6"};
  delete_selection(f.s, f.hooks);
  EXPECT_EQ(ids(f.s.annotations()), (std::vector<std::string>{"ann-2", "ann-3", "ann-5"}));
  EXPECT_EQ(marker_labels(f.s.annotations()), (std::vector<std::string>{"3:III", "4:IV"}));
  EXPECT_TRUE(f.s.selection.empty());
  EXPECT_EQ(f.s.history.size(), 2u);
}

TEST(DeleteSelectionTest, AStepIsRecordedEvenWhenNothingMatched) {
  CommandFixture f;
  f.start({rectangle("ann-1", 0, 0, 5, 5)});
  f.s.selection = {"gone"};
  delete_selection(f.s, f.hooks);
  EXPECT_EQ(f.s.history.size(), 2u);
  EXPECT_EQ(ids(f.s.annotations()), std::vector<std::string>{"ann-1"});
  // Nothing selected: no step, no redraw.
  f.refreshes = 0;
  delete_selection(f.s, f.hooks);
  EXPECT_EQ(f.s.history.size(), 2u);
  EXPECT_EQ(f.refreshes, 0);
}

TEST(SelectAllTest, SelectsEveryAnnotationUnlessATextIsTyped) {
  CommandFixture f;
  f.start({rectangle("ann-1", 0, 0, 5, 5), rectangle("ann-2", 9, 9, 5, 5)});
  select_all(f.s, f.hooks);
  EXPECT_EQ(f.s.selection, (std::vector<std::string>{"ann-1", "ann-2"}));
  f.s.selection = {"ann-2"};
  f.s.text_editing = editor::TextEditing{"ann-9", nullptr};
  select_all(f.s, f.hooks);
  EXPECT_EQ(f.s.selection, std::vector<std::string>{"ann-2"});
}

TEST(CropTest, CropCutsTheImageMovesAnnotationsAndUndoRestores) {
  CommandFixture f;
  f.set_image(1000, 800);
  f.start({rectangle("inside", 600, 500, 10, 10), rectangle("outside", 10, 10, 20, 20),
           rectangle("touching", 480, 380, 20, 20)});
  f.s.tool = EditorTool::Crop;
  f.s.crop = editor::CropRect{900, 700, -400, -300};
  apply_crop(f.s, f.hooks);

  ASSERT_TRUE(f.s.image);
  EXPECT_EQ(f.s.image->size(), QSize(400, 300));
  EXPECT_EQ(f.s.image->pixel(0, 0), f.original_pixel(500, 400));
  EXPECT_EQ(f.s.image->pixel(399, 299), f.original_pixel(899, 699));
  EXPECT_EQ(f.s.image_width, 400.f);
  EXPECT_EQ(f.s.image_height, 300.f);
  EXPECT_FALSE(f.s.crop.has_value());
  EXPECT_EQ(ids(f.s.annotations()), (std::vector<std::string>{"inside", "touching"}));
  EXPECT_EQ(origin(f.s.annotations()[0]), (std::pair<double, double>{100, 100}));
  ASSERT_TRUE(f.s.crop_undo.has_value());

  undo(f.s, f.hooks);
  EXPECT_EQ(f.s.image->size(), QSize(1000, 800));
  EXPECT_EQ(f.s.image_width, 1000.f);
  EXPECT_EQ(ids(f.s.annotations()), (std::vector<std::string>{"inside", "outside", "touching"}));
  EXPECT_FALSE(f.s.crop_undo.has_value());
}

TEST(CropTest, AnyLaterStepEndsTheCropUndo) {
  CommandFixture f;
  f.set_image(100, 100);
  f.start({rectangle("ann-1", 10, 10, 10, 10)});
  f.s.crop = editor::CropRect{0, 0, 50, 50};
  apply_crop(f.s, f.hooks);
  f.s.selection = {"ann-1"};
  delete_selection(f.s, f.hooks);
  EXPECT_FALSE(f.s.crop_undo.has_value());
  undo(f.s, f.hooks);
  EXPECT_EQ(f.s.image->size(), QSize(50, 50));
}

TEST(CropTest, AThinRectangleIsDroppedWithoutCropping) {
  CommandFixture f;
  f.set_image(100, 100);
  f.start({});
  for (const auto rect : {editor::CropRect{5, 5, 0.5, 50}, editor::CropRect{5, 5, 50, -0.9}}) {
    f.s.crop = rect;
    apply_crop(f.s, f.hooks);
    EXPECT_FALSE(f.s.crop.has_value());
    EXPECT_EQ(f.s.image->size(), QSize(100, 100));
    EXPECT_FALSE(f.s.crop_undo.has_value());
  }
  // Without a rectangle nothing happens at all.
  f.refreshes = 0;
  apply_crop(f.s, f.hooks);
  EXPECT_EQ(f.refreshes, 0);
}

TEST(CancelTest, EscapeLeavesCropThenTextThenSelection) {
  CommandFixture f;
  f.start({rectangle("ann-1", 0, 0, 5, 5)});
  f.s.tool = EditorTool::Crop;
  f.s.crop = editor::CropRect{0, 0, 10, 10};
  f.s.selection = {"ann-1"};
  cancel(f.s, f.hooks);
  EXPECT_FALSE(f.s.crop.has_value());
  EXPECT_EQ(f.s.tool, EditorTool::Crop);
  EXPECT_EQ(f.s.selection, std::vector<std::string>{"ann-1"});

  f.s.text_editing = editor::TextEditing{"ann-7", nullptr};
  cancel(f.s, f.hooks);
  EXPECT_EQ(f.discards, 1);
  EXPECT_EQ(f.s.selection, std::vector<std::string>{"ann-1"});

  f.s.text_editing.reset();
  cancel(f.s, f.hooks);
  EXPECT_TRUE(f.s.selection.empty());
}

TEST(CaptureModeTest, TogglesTheFlag) {
  CommandFixture f;
  toggle_capture_mode(f.s, f.hooks);
  EXPECT_TRUE(f.s.outputs.capture_mode);
  toggle_capture_mode(f.s, f.hooks);
  EXPECT_FALSE(f.s.outputs.capture_mode);
}

}  // namespace
}  // namespace marvokel::actions
