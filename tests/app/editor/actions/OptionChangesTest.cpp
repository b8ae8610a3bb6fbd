// Option changes: restyling the selection as one undo step, the current
// style kept and written into the settings, markers relabelled, and the
// wallpaper, preset and background choices.
#include <gtest/gtest.h>

#include "app/editor/actions/OptionChanges.h"
#include "CommandFixture.h"

namespace marvokel::actions {
namespace {

using editor::EditorTool;
using editor::StyleChange;
using editor::StyleKind;

// Settings held by the test, counting the writes.
struct Settings {
  config::SettingsConfig config;
  int writes = 0;
  SettingsAccess access() {
    return {[this] { return config; },
            [this](const std::function<void(config::SettingsConfig&)>& change) {
              change(config);
              ++writes;
            }};
  }
};

struct OptionFixture : CommandFixture {
  Settings settings;
  void apply(const StyleChange& change) { apply_option_change(s, hooks, settings.access(), change); }
};

TEST(OptionChangeTest, AColourRestylesTheSelectionInOneStepAndBecomesTheDefault) {
  OptionFixture f;
  f.start({rectangle("ann-1", 0, 0, 5, 5), rectangle("ann-2", 9, 9, 5, 5), rectangle("ann-3", 20, 20, 5, 5)});
  f.s.selection = {"ann-1", "ann-3"};
  f.apply(StyleChange::text(StyleKind::Color, "#00FF00"));
  EXPECT_EQ(f.s.history.size(), 2u);
  EXPECT_EQ(strokes(f.s.annotations()), (std::vector<std::string>{"#00FF00", "#FF3B30", "#00FF00"}));
  EXPECT_EQ(f.s.style.color, "#00FF00");
  EXPECT_EQ(f.settings.config.editor.color, "#00FF00");
  EXPECT_EQ(f.settings.writes, 1);
  // One undo brings both back.
  undo(f.s, f.hooks);
  EXPECT_EQ(strokes(f.s.annotations()), (std::vector<std::string>{"#FF3B30", "#FF3B30", "#FF3B30"}));

  // The same colour again records no step, but is still written back.
  redo(f.s, f.hooks);
  f.apply(StyleChange::text(StyleKind::Color, "#00FF00"));
  EXPECT_EQ(f.s.history.size(), 2u);
  EXPECT_EQ(f.settings.writes, 2);
}

TEST(OptionChangeTest, StyleKindsAreStoredAndWrittenBack) {
  OptionFixture f;
  f.start({});
  f.s.tool = EditorTool::Arrow;
  f.apply(StyleChange::number(StyleKind::StrokeWidth, 8));
  f.apply(StyleChange::text(StyleKind::ArrowStyle, "curved"));
  f.apply(StyleChange::number(StyleKind::HighlightOpacity, 0.3));
  f.apply(StyleChange::text(StyleKind::NumberSize, "large"));
  f.apply(StyleChange::flag(StyleKind::TextBackground, false));
  f.apply(StyleChange::number(StyleKind::TextFontSize, 32));
  f.apply(StyleChange::text(StyleKind::TextFontFamily, "mono"));
  f.apply(StyleChange::text(StyleKind::RedactStyle, "blur"));
  f.apply(StyleChange::number(StyleKind::RedactIntensity, 9));
  f.apply(StyleChange::text(StyleKind::ShapeFillMode, "filled"));
  f.apply(StyleChange::text(StyleKind::HighlightColor, "#00BFFF"));
  const config::EditorPreferences& saved = f.settings.config.editor;
  EXPECT_EQ(saved.stroke_width, 8);
  EXPECT_EQ(saved.arrow_style, "curved");
  EXPECT_EQ(saved.highlight_opacity, 0.3);
  EXPECT_EQ(saved.number_size, "large");
  EXPECT_FALSE(saved.text_background);
  EXPECT_EQ(saved.text_font_size, 32);
  EXPECT_EQ(saved.text_font_family, "mono");
  EXPECT_EQ(saved.redact_style, "blur");
  EXPECT_EQ(saved.redact_intensity, 9);
  EXPECT_EQ(saved.shape_fill_mode, "filled");
  EXPECT_EQ(saved.highlight_color, "#00BFFF");
  EXPECT_EQ(saved.last_tool, "arrow");
  EXPECT_EQ(f.s.style.stroke_width, 8);
}

TEST(OptionChangeTest, LastToolSwitchesAndIsStoredUnlessWallpaper) {
  OptionFixture f;
  f.start({});
  f.s.tool = EditorTool::Pen;
  f.apply(StyleChange::index(StyleKind::LastTool, static_cast<std::size_t>(EditorTool::Pen)));
  EXPECT_EQ(f.s.tool, EditorTool::Pen);
  EXPECT_EQ(f.settings.writes, 1);  // style still copied
  EXPECT_EQ(f.settings.config.editor.last_tool, "pen");

  f.apply(StyleChange::index(StyleKind::LastTool, static_cast<std::size_t>(EditorTool::Wallpaper)));
  EXPECT_EQ(f.s.tool, EditorTool::Wallpaper);
  EXPECT_EQ(f.settings.config.editor.last_tool, "pen");

  f.apply(StyleChange::index(StyleKind::LastTool, static_cast<std::size_t>(EditorTool::Wallpaper)));
  EXPECT_EQ(f.s.tool, EditorTool::Select);
  EXPECT_TRUE(f.s.wallpaper_tool_left);
  EXPECT_EQ(f.settings.config.editor.last_tool, "select");
}

TEST(OptionChangeTest, NumberStyleRelabelsMarkersWithoutAStep) {
  OptionFixture f;
  f.s.style.number_start_value = 1;
  f.s.style.number_style = "numeric";
  f.start({marker("ann-1", 1), rectangle("ann-2", 0, 0, 1, 1), marker("ann-3", 2)});
  f.apply(StyleChange::text(StyleKind::NumberStyle, "alpha-upper"));
  EXPECT_EQ(marker_labels(f.s.annotations()), (std::vector<std::string>{"1:A", "2:B"}));
  EXPECT_EQ(f.s.history.size(), 1u);
  f.apply(StyleChange::number(StyleKind::NumberStartValue, 5));
  EXPECT_EQ(marker_labels(f.s.annotations()), (std::vector<std::string>{"5:E", "6:F"}));
  EXPECT_EQ(f.s.history.size(), 1u);
}

TEST(OptionChangeTest, BackdropChoicesSetTheGradientOrClearIt) {
  OptionFixture f;
  f.start({});
  f.s.wallpaper.background_image = "data:image/png;base64,AAAA";
  f.apply(StyleChange::text(StyleKind::UseBuiltinWallpaper, "sunset"));
  ASSERT_TRUE(f.s.wallpaper.gradient.has_value());
  EXPECT_EQ(f.s.wallpaper.gradient->colors, (std::vector<std::string>{"#f97316", "#db2777"}));
  EXPECT_EQ(f.s.wallpaper.gradient->angle, 135);
  EXPECT_EQ(f.s.wallpaper.padding, 50);
  EXPECT_FALSE(f.s.wallpaper.background_image.has_value());
  EXPECT_EQ(f.settings.writes, 0);

  f.s.wallpaper.padding = 12;
  f.apply(StyleChange::text(StyleKind::UseBuiltinWallpaper, "nope"));
  EXPECT_FALSE(f.s.wallpaper.gradient.has_value());
  EXPECT_EQ(f.s.wallpaper.padding, 12);

  f.apply(StyleChange::number(StyleKind::Padding, 30));
  f.apply(StyleChange::number(StyleKind::Corners, 8));
  f.apply(StyleChange::flag(StyleKind::Balance, true));
  f.apply(StyleChange::text(StyleKind::AspectRatio, "16:9"));
  f.apply(StyleChange::text(StyleKind::WindowFrame, "macos-dark"));
  EXPECT_EQ(f.s.wallpaper.padding, 30);
  EXPECT_EQ(f.s.wallpaper.corners, 8);
  EXPECT_TRUE(f.s.wallpaper.balance);
  EXPECT_EQ(f.s.wallpaper.aspect_ratio, "16:9");
  EXPECT_EQ(f.s.wallpaper.window_frame.style, "macos-dark");
}

TEST(OptionChangeTest, PresetsAreAppliedSavedToggledAndDeleted) {
  OptionFixture f;
  f.start({});
  config::WallpaperPreset stored;
  stored.id = "preset-1";
  stored.name = "Mine";
  stored.gradient = config::GradientOption{"ocean", {"#0ea5e9", "#2563eb"}, 135};
  stored.padding = 0;
  stored.corners = 12;
  stored.shadow = 40;
  f.settings.config.wallpaper.presets = {stored};
  f.s.wallpaper.padding = 70;
  f.s.wallpaper.inset = 4;
  f.apply(StyleChange::text(StyleKind::ApplyPreset, "preset-1"));
  EXPECT_EQ(f.s.wallpaper.padding, 0);  // as stored, not through the setter
  EXPECT_EQ(f.s.wallpaper.inset, 4);
  EXPECT_EQ(f.s.wallpaper.shadow, 40);
  EXPECT_EQ(f.s.wallpaper.window_frame.style, "none");
  EXPECT_EQ(f.s.current_preset_id, "preset-1");

  f.apply(StyleChange::none(StyleKind::ToggleDefaultPreset));
  EXPECT_EQ(f.settings.config.wallpaper.default_preset_id, "preset-1");
  f.apply(StyleChange::none(StyleKind::DeletePreset));
  EXPECT_TRUE(f.settings.config.wallpaper.presets.empty());
  EXPECT_FALSE(f.settings.config.wallpaper.default_preset_id.has_value());
  EXPECT_TRUE(f.s.current_preset_id.empty());

  // Saving needs the open form and a name that is not blank; the sheet sends
  // the typed name with the message.
  f.apply(StyleChange::text(StyleKind::SavePreset, "Blue"));
  EXPECT_TRUE(f.settings.config.wallpaper.presets.empty());
  f.apply(StyleChange::none(StyleKind::OpenPresetSave));
  EXPECT_TRUE(f.s.preset_form_open);
  f.apply(StyleChange::text(StyleKind::SavePreset, "   "));
  EXPECT_TRUE(f.settings.config.wallpaper.presets.empty());
  EXPECT_TRUE(f.s.preset_form_open);
  f.apply(StyleChange::text(StyleKind::SavePreset, "  Blue  "));
  ASSERT_EQ(f.settings.config.wallpaper.presets.size(), 1u);
  EXPECT_EQ(f.settings.config.wallpaper.presets[0].name, "Blue");
  EXPECT_EQ(f.settings.config.wallpaper.presets[0].id.rfind("preset-", 0), 0u);
  EXPECT_EQ(f.s.current_preset_id, f.settings.config.wallpaper.presets[0].id);
  EXPECT_FALSE(f.s.preset_name.has_value());
  EXPECT_FALSE(f.s.preset_form_open);

  f.apply(StyleChange::none(StyleKind::OpenPresetSave));
  f.apply(StyleChange::none(StyleKind::CancelPresetSave));
  EXPECT_FALSE(f.s.preset_form_open);
}

TEST(OptionChangeTest, CustomBackgroundsApplyAndDeletingTheCurrentOneClearsIt) {
  OptionFixture f;
  f.start({});
  f.settings.config.wallpaper.custom_backgrounds = {
      {"custom-1", config::ImageBackgroundData{"data:image/png;base64,QUJD"}},
      {"custom-2", config::GradientOption{"custom-2", {"#000000", "#ffffff"}, 90}},
  };
  f.apply(StyleChange::text(StyleKind::SelectCustomBackground, "custom-1"));
  EXPECT_EQ(f.s.wallpaper.background_image, "data:image/png;base64,QUJD");
  f.apply(StyleChange::text(StyleKind::SelectCustomBackground, "unknown"));
  EXPECT_EQ(f.s.wallpaper.background_image, "data:image/png;base64,QUJD");
  f.apply(StyleChange::text(StyleKind::DeleteCustomBackground, "custom-2"));
  EXPECT_EQ(f.s.wallpaper.background_image, "data:image/png;base64,QUJD");
  EXPECT_EQ(f.settings.config.wallpaper.custom_backgrounds.size(), 1u);
  f.apply(StyleChange::text(StyleKind::DeleteCustomBackground, "custom-1"));
  EXPECT_FALSE(f.s.wallpaper.background_image.has_value());
  EXPECT_TRUE(f.settings.config.wallpaper.custom_backgrounds.empty());
}

// The sheet highlights a gradient entry whose own id names the current gradient
// even when its stored gradient carries another id; deleting that entry is
// deleting the current background.
TEST(OptionChangeTest, DeletingTheHighlightedGradientEntryClearsTheBackground) {
  OptionFixture f;
  f.start({});
  f.settings.config.wallpaper.custom_backgrounds = {
      {"custom-7", config::GradientOption{"older-id", {"#000000", "#ffffff"}, 90}},
  };
  f.s.wallpaper.gradient = config::GradientOption{"custom-7", {"#000000", "#ffffff"}, 90};
  f.apply(StyleChange::text(StyleKind::DeleteCustomBackground, "custom-7"));
  EXPECT_TRUE(f.settings.config.wallpaper.custom_backgrounds.empty());
  EXPECT_FALSE(f.s.wallpaper.gradient.has_value());
}

}  // namespace
}  // namespace marvokel::actions

namespace marvokel::actions {
namespace {

using editor::StyleChange;
using editor::StyleKind;

// The background editor form, driven by its messages.
struct FormFixture : CommandFixture {
  Settings settings;
  FormFixture() { start({}); }
  void apply(const StyleChange& change) { apply_option_change(s, hooks, settings.access(), change); }
  const editor::BackgroundForm& form() const { return s.background_form; }
};

TEST(BackgroundFormTest, ColoursAreAddedFromThePaletteUpToFiveAndRemovedDownToTwo) {
  FormFixture f;
  f.apply(StyleChange::none(StyleKind::OpenBackgroundEditor));
  ASSERT_TRUE(f.form().open);
  EXPECT_FALSE(f.form().editing_id);
  EXPECT_EQ(f.form().colors, (std::vector<std::string>{"#f97316", "#ec4899"}));
  EXPECT_EQ(f.form().angle, 135);
  // Removing below two does nothing.
  f.apply(StyleChange::index(StyleKind::RemoveGradientColor, 0));
  EXPECT_EQ(f.form().colors.size(), 2u);
  // The first palette colours not in use yet, skipping "#f97316".
  for (int i = 0; i < 4; ++i) f.apply(StyleChange::none(StyleKind::AddGradientColor));
  EXPECT_EQ(f.form().colors,
            (std::vector<std::string>{"#f97316", "#ec4899", "#ef4444", "#f59e0b", "#84cc16"}));
  f.apply(StyleChange::index(StyleKind::SelectGradientColor, 3));
  EXPECT_EQ(f.form().selected, 3u);
  f.apply(StyleChange::index(StyleKind::RemoveGradientColor, 1));
  EXPECT_EQ(f.form().colors, (std::vector<std::string>{"#f97316", "#ef4444", "#f59e0b", "#84cc16"}));
  EXPECT_FALSE(f.form().selected);
  // An index past the end changes nothing.
  f.apply(StyleChange::index(StyleKind::RemoveGradientColor, 9));
  EXPECT_EQ(f.form().colors.size(), 4u);
}

TEST(BackgroundFormTest, SelectionPaletteTextAndAngle) {
  FormFixture f;
  f.apply(StyleChange::none(StyleKind::OpenBackgroundEditor));
  // Without a selected colour the palette changes nothing.
  f.apply(StyleChange::text(StyleKind::PickPaletteColor, "#22c55e"));
  EXPECT_EQ(f.form().colors[0], "#f97316");
  f.apply(StyleChange::index(StyleKind::SelectGradientColor, 1));
  f.apply(StyleChange::text(StyleKind::PickPaletteColor, "#22c55e"));
  EXPECT_EQ(f.form().colors[1], "#22c55e");
  EXPECT_EQ(f.form().selected, 1u) << "a pick keeps the colour selected and the palette open";
  f.apply(StyleChange::text(StyleKind::PickPaletteColor, "#1e293b"));
  EXPECT_EQ(f.form().colors, (std::vector<std::string>{"#f97316", "#1e293b"}));
  // Selecting the selected colour again hides the palette.
  f.apply(StyleChange::index(StyleKind::SelectGradientColor, 0));
  EXPECT_EQ(f.form().selected, 0u);
  f.apply(StyleChange::index(StyleKind::SelectGradientColor, 0));
  EXPECT_FALSE(f.form().selected);
  // A text that does not parse is kept as typed.
  f.apply(StyleChange::indexed_text(StyleKind::GradientColorText, "not a colour", 0));
  EXPECT_EQ(f.form().colors[0], "not a colour");
  f.apply(StyleChange::indexed_text(StyleKind::GradientColorText, "#000", 7));
  EXPECT_EQ(f.form().colors.size(), 2u);

  const std::vector<std::pair<double, double>> angles{{359.6, 360}, {-3, 0}, {134.5, 135}, {400, 360}, {90.2, 90}};
  for (const auto& [sent, stored] : angles) {
    f.apply(StyleChange::number(StyleKind::GradientAngle, sent));
    EXPECT_EQ(f.form().angle, stored) << sent;
  }
}

TEST(BackgroundFormTest, SavingANewGradientAppendsItAndMakesItTheBackground) {
  FormFixture f;
  f.settings.config.wallpaper.custom_backgrounds.push_back({"custom-1", config::ImageBackgroundData{"/a.png"}});
  f.s.wallpaper.padding = 0;
  f.s.wallpaper.background_image = "/old.png";
  f.apply(StyleChange::none(StyleKind::OpenBackgroundEditor));
  f.apply(StyleChange::number(StyleKind::GradientAngle, 45));
  f.apply(StyleChange::none(StyleKind::SaveBackground));

  EXPECT_FALSE(f.form().open);
  const auto& list = f.settings.config.wallpaper.custom_backgrounds;
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].id, "custom-1");
  EXPECT_TRUE(list[1].id.starts_with("custom-"));
  const auto* gradient = std::get_if<config::GradientOption>(&list[1].data);
  ASSERT_TRUE(gradient);
  EXPECT_EQ(gradient->id, list[1].id);
  EXPECT_EQ(gradient->angle, 45);
  EXPECT_EQ(gradient->colors, (std::vector<std::string>{"#f97316", "#ec4899"}));
  ASSERT_TRUE(f.s.wallpaper.gradient);
  EXPECT_EQ(*f.s.wallpaper.gradient, *gradient);
  EXPECT_FALSE(f.s.wallpaper.background_image);
  EXPECT_EQ(f.s.wallpaper.padding, 50);
}

TEST(BackgroundFormTest, EditingAnEntryKeepsItsIdAndPlaceAndAnImageNeedsAFile) {
  FormFixture f;
  auto& list = f.settings.config.wallpaper.custom_backgrounds;
  list.push_back({"custom-1", config::GradientOption{"custom-1", {"#000000", "#ffffff", "#ff0000"}, 10}});
  list.push_back({"custom-2", config::ImageBackgroundData{"/pictures/a.png"}});
  list.push_back({"custom-3", config::GradientOption{"custom-3", {"#111111", "#222222"}, 20}});
  f.s.wallpaper.padding = 24;

  f.apply(StyleChange::text(StyleKind::OpenBackgroundEditor, "custom-1"));
  EXPECT_EQ(f.form().editing_id, "custom-1");
  EXPECT_EQ(f.form().colors.size(), 3u);
  EXPECT_EQ(f.form().angle, 10);
  // Switching to image with no file picked: saving is refused and the form stays.
  f.apply(StyleChange::text(StyleKind::BackgroundType, "image"));
  f.apply(StyleChange::none(StyleKind::SaveBackground));
  EXPECT_TRUE(f.form().open);
  EXPECT_EQ(list.size(), 3u);
  // Back to gradient: the colours are unchanged and it saves in place.
  f.apply(StyleChange::text(StyleKind::BackgroundType, "gradient"));
  f.apply(StyleChange::none(StyleKind::SaveBackground));
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].id, "custom-1");
  EXPECT_EQ(std::get<config::GradientOption>(list[0].data).colors.size(), 3u);
  EXPECT_EQ(f.s.wallpaper.padding, 24);

  f.apply(StyleChange::text(StyleKind::OpenBackgroundEditor, "custom-2"));
  EXPECT_TRUE(f.form().image_type);
  EXPECT_EQ(f.form().image_path, "/pictures/a.png");
  // Saving waits while the picker is open.
  f.s.background_pick_in_progress = true;
  f.apply(StyleChange::none(StyleKind::SaveBackground));
  EXPECT_TRUE(f.form().open);
  f.s.background_pick_in_progress = false;
  f.apply(StyleChange::none(StyleKind::SaveBackground));
  EXPECT_EQ(f.s.wallpaper.background_image, "/pictures/a.png");
  EXPECT_FALSE(f.s.wallpaper.gradient);
  EXPECT_EQ(list[1].id, "custom-2");
}

TEST(BackgroundFormTest, MessagesOfAClosedFormChangeNothing) {
  FormFixture f;
  f.apply(StyleChange::none(StyleKind::OpenBackgroundEditor));
  f.apply(StyleChange::none(StyleKind::CloseBackgroundEditor));
  const auto before = f.settings.writes;
  f.apply(StyleChange::none(StyleKind::AddGradientColor));
  f.apply(StyleChange::none(StyleKind::SaveBackground));
  EXPECT_FALSE(f.form().open);
  EXPECT_EQ(f.form().colors.size(), 2u);
  EXPECT_EQ(f.settings.writes, before);
  EXPECT_TRUE(f.settings.config.wallpaper.custom_backgrounds.empty());
}

}  // namespace
}  // namespace marvokel::actions
