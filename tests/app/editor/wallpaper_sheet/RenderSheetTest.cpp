// What the sheet is drawn from: the editor state's wallpaper, form and
// lookups, turned into the sheet's inputs.
#include "app/editor/wallpaper_sheet/RenderSheet.h"

#include <gtest/gtest.h>

#include "app/editor/window/EditorState.h"

namespace marvokel::wallpaper_sheet {
namespace {

TEST(RenderSheet, InputsFollowTheEditorState) {
  editor::EditorState state;
  state.wallpaper.padding = 32;
  state.current_preset_id = "p1";
  state.desktop_thumbnail_state = editor::ThumbnailState::Failed;
  state.background_thumbnails["/a.png"] = {editor::ThumbnailState::Loaded, std::make_shared<QImage>(2, 2, QImage::Format_ARGB32)};
  state.background_thumbnails["/b.png"] = {editor::ThumbnailState::Failed, nullptr};
  state.background_form.open = true;
  state.background_form.colors = {"#000000", "#ffffff", "#ff0000"};
  state.background_form.selected = 2;
  state.background_form.image_path = "/c.png";
  state.background_pick_in_progress = true;
  config::WallpaperConfig saved;
  saved.default_preset_id = "p1";

  const auto inputs = sheet_inputs(state, saved);
  EXPECT_EQ(inputs.wallpaper.padding, 32);
  EXPECT_EQ(inputs.chosen_preset_id, "p1");
  EXPECT_EQ(inputs.config.default_preset_id, "p1");
  EXPECT_EQ(inputs.desktop, DesktopLookup::Failed);
  EXPECT_EQ(inputs.thumbnails.at("/a.png").state, Thumbnail::State::Ready);
  EXPECT_EQ(inputs.thumbnails.at("/a.png").image.size(), QSize(2, 2));
  EXPECT_EQ(inputs.thumbnails.at("/b.png").state, Thumbnail::State::Failed);
  EXPECT_FALSE(inputs.layers_attached);
  ASSERT_TRUE(inputs.background_form);
  EXPECT_EQ(inputs.background_form->colors.size(), 3u);
  EXPECT_EQ(inputs.background_form->selected, 2u);
  EXPECT_EQ(inputs.background_form->image_url, "/c.png");
  EXPECT_TRUE(inputs.picker_busy);

  state.current_preset_id.clear();
  state.background_form.open = false;
  state.desktop_thumbnail_state = editor::ThumbnailState::NotRequested;
  const auto closed = sheet_inputs(state, saved);
  EXPECT_FALSE(closed.chosen_preset_id);
  EXPECT_FALSE(closed.background_form);
  EXPECT_EQ(closed.desktop, DesktopLookup::Pending);
}

}  // namespace
}  // namespace marvokel::wallpaper_sheet
