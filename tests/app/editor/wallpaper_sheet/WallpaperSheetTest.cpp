// The background sheet and the background editor as widgets: what each
// state shows and which message each control sends.
#include "app/editor/wallpaper_sheet/WallpaperSheet.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QEnterEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTest>

#include <cstdlib>

#include "app/editor/wallpaper_sheet/SheetPainters.h"
#include "app/editor/wallpaper_svg/BuiltinWallpapers.h"
#include "app/ui/background_controls/BackgroundControls.h"
#include "app/editor/wallpaper_sheet/SheetWidgets.h"
#include "app/theme/Theme.h"
#include "support/QtApp.h"
#include "support/QtWait.h"

namespace marvokel::wallpaper_sheet {
namespace {

using editor::StyleChange;

struct Fixture {
  Fixture() : sheet(provider(), theme::current_palette(theme::ThemeContext{}), [this](const StyleChange& m) {
                sent.push_back(m);
              }) {
    sheet.resize(kSheetWidth, 1400);
  }

  static const theme::ThemeProvider& provider() {
    static theme::ThemeProvider instance;
    return instance;
  }

  template <typename T = QWidget>
  T* find(const QString& id) const {
    return sheet.findChild<T*>(id);
  }
  // The shown widget of that id: a rebuilt part leaves its old, hidden
  // widgets behind until the event loop deletes them.
  template <typename T = QWidget>
  T* visible(const QString& id) const {
    for (T* widget : sheet.findChildren<T*>(id))
      if (widget->isVisibleTo(&sheet)) return widget;
    return nullptr;
  }
  void click(const QString& id) {
    auto* button = visible<QAbstractButton>(id);
    ASSERT_NE(button, nullptr) << id.toStdString();
    button->click();
  }

  std::vector<StyleChange> sent;
  WallpaperSheet sheet;
};

WallpaperSheetInputs plain_inputs() {
  WallpaperSheetInputs inputs;
  inputs.desktop = DesktopLookup::Failed;
  return inputs;
}

config::WallpaperPreset named_preset(std::string id, std::string name) {
  config::WallpaperPreset p;
  p.id = std::move(id);
  p.name = std::move(name);
  return p;
}

TEST(WallpaperSheet, WithoutPresetsOnlyTheHintShows) {
  test::qt_app();
  Fixture f;
  f.sheet.render(plain_inputs());
  auto* empty = f.visible<QLabel>("wallpaper-preset-empty");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->text(), "No presets saved yet. Use the Save button to create one.");
  EXPECT_EQ(f.visible("wallpaper-preset"), nullptr);
  EXPECT_EQ(f.visible("wallpaper-preset-star"), nullptr);
  EXPECT_EQ(f.visible("wallpaper-preset-delete"), nullptr);
  f.click("wallpaper-preset-save");
  ASSERT_EQ(f.sent.size(), 1u);
  EXPECT_EQ(f.sent[0], messages::open_preset_save());
}

TEST(WallpaperSheet, PresetListMarksTheDefaultAndItsButtonsSendTheirMessages) {
  test::qt_app();
  Fixture f;
  auto inputs = plain_inputs();
  inputs.config.presets = {named_preset("p1", "Soft"), named_preset("p2", "Bold")};
  inputs.config.default_preset_id = "p2";
  inputs.chosen_preset_id = "p2";
  f.sheet.render(inputs);
  auto* list = f.visible<QComboBox>("wallpaper-preset");
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(list->itemText(0), "Soft");
  EXPECT_EQ(list->itemText(1), "Bold (default)");
  EXPECT_EQ(list->currentIndex(), 1);
  EXPECT_EQ(tooltip_text(f.visible("wallpaper-preset-star")), "Stop using this preset for Polish");
  EXPECT_EQ(f.visible<QLabel>("wallpaper-preset-hint")->text(),
            "Polish on the capture preview copies with \"Bold\".");
  Q_EMIT list->activated(0);
  f.click("wallpaper-preset-star");
  f.click("wallpaper-preset-delete");
  ASSERT_EQ(f.sent.size(), 3u);
  EXPECT_EQ(f.sent[0], messages::apply_preset("p1"));
  EXPECT_EQ(f.sent[1], messages::toggle_default_preset());
  EXPECT_EQ(f.sent[2], messages::delete_preset());

  inputs.chosen_preset_id = "p1";
  f.sheet.render(inputs);
  EXPECT_EQ(tooltip_text(f.visible("wallpaper-preset-star")), "Use this preset for Polish");
}

// How many pixels of `widget` are drawn within a small distance of `colour`.
int pixels_near(QWidget* widget, QColor colour) {
  const QImage image = widget->grab().toImage();
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
              std::abs(c.blue() - colour.blue()) < 40)
        ++count;
    }
  return count;
}

TEST(WallpaperSheet, TheDefaultPresetsStarStaysInTheAccentColourAfterThePointerPassesOverIt) {
  test::qt_app();
  Fixture f;
  auto inputs = plain_inputs();
  inputs.config.presets = {named_preset("p1", "Soft"), named_preset("p2", "Bold")};
  inputs.config.default_preset_id = "p2";
  inputs.chosen_preset_id = "p2";
  f.sheet.render(inputs);
  f.sheet.show();
  const QColor accent = theme::current_palette(theme::ThemeContext{}).qcolor(theme::Palette::kAccent);
  auto* star = f.visible<QAbstractButton>("wallpaper-preset-star");
  ASSERT_NE(star, nullptr);
  EXPECT_GT(pixels_near(star, accent), 0) << "the default preset's star is not highlighted";
  // The star is clicked, so the pointer has been over it.
  QEnterEvent enter(QPointF(4, 4), star->mapTo(star->window(), QPointF(4, 4)), star->mapToGlobal(QPointF(4, 4)));
  QApplication::sendEvent(star, &enter);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(star, &leave);
  EXPECT_GT(pixels_near(star, accent), 0) << "the star lost its highlight once the pointer left it";
  QDir().mkpath(MARVOKEL_ARTIFACTS_DIR);
  star->grab().save(QStringLiteral(MARVOKEL_ARTIFACTS_DIR "/wallpaper-default-preset-star.png"));

  inputs.chosen_preset_id = "p1";
  f.sheet.render(inputs);
  // Widgets added to a shown sheet show at the next turn of the loop.
  ASSERT_TRUE(test::run_until([&] { return (star = f.visible<QAbstractButton>("wallpaper-preset-star")) != nullptr; }));
  EXPECT_EQ(pixels_near(star, accent), 0) << "a preset that is not the default has a highlighted star";
}

TEST(WallpaperSheet, ABlankPresetNameCannotBeSaved) {
  test::qt_app();
  Fixture f;
  auto inputs = plain_inputs();
  inputs.preset_form_open = true;
  inputs.wallpaper.padding = 12.5;
  inputs.wallpaper.corners = 10.4;
  f.sheet.render(inputs);
  EXPECT_EQ(f.visible<QLabel>("wallpaper-preset-summary")->text(), "Padding: 13, Corners: 10, Shadow: 0");
  auto* name = f.visible<QLineEdit>("wallpaper-preset-name");
  auto* save = f.visible<QAbstractButton>("wallpaper-preset-save-button");
  ASSERT_NE(name, nullptr);
  ASSERT_NE(save, nullptr);
  EXPECT_EQ(name->placeholderText(), "Preset name");
  name->setText("   ");
  EXPECT_FALSE(save->isEnabled());
  QTest::keyClick(name, Qt::Key_Return);
  EXPECT_TRUE(f.sent.empty());
  name->setText(" Soft ");
  EXPECT_TRUE(save->isEnabled());
  // A render while typing keeps the field and its text.
  f.sheet.render(inputs);
  EXPECT_EQ(f.visible<QLineEdit>("wallpaper-preset-name"), name);
  QTest::keyClick(name, Qt::Key_Return);
  ASSERT_EQ(f.sent.size(), 1u);
  EXPECT_EQ(f.sent[0], messages::save_preset(" Soft "));
}

TEST(WallpaperSheet, BackgroundAdjustmentsNeedABackgroundAndSpacingNeedsLayers) {
  test::qt_app();
  Fixture f;
  auto inputs = plain_inputs();
  f.sheet.render(inputs);
  EXPECT_EQ(f.visible("wallpaper-blur"), nullptr);
  EXPECT_EQ(f.visible("wallpaper-noise"), nullptr);
  EXPECT_EQ(f.visible("wallpaper-clear"), nullptr);
  EXPECT_FALSE(f.find<QSlider>("wallpaper-spacing")->isEnabled());
  ASSERT_NE(f.visible<QLabel>("wallpaper-spacing-hint"), nullptr);

  inputs.wallpaper.gradient = project::GradientOption{"ocean", {"#0ea5e9", "#2563eb"}, 135};
  inputs.layers_attached = true;
  f.sheet.render(inputs);
  ASSERT_NE(f.visible("wallpaper-blur"), nullptr);
  EXPECT_TRUE(f.find<QSlider>("wallpaper-spacing")->isEnabled());
  EXPECT_EQ(f.visible("wallpaper-spacing-hint"), nullptr);
  f.click("wallpaper-clear");
  f.find<QSlider>("wallpaper-blur")->setValue(30);
  f.find<QSlider>("wallpaper-padding")->setValue(64);
  ASSERT_EQ(f.sent.size(), 3u);
  EXPECT_EQ(f.sent[0], messages::clear_background());
  EXPECT_EQ(f.sent[1], messages::slider(SliderKind::BackgroundBlur, 30));
  EXPECT_EQ(f.sent[2], messages::slider(SliderKind::Padding, 64));
}

TEST(WallpaperSheet, UnreadableImagesAndAMissingDesktopShowPlaceholders) {
  test::qt_app();
  Fixture f;
  auto inputs = plain_inputs();
  inputs.config.custom_backgrounds = {{"custom-7", config::ImageBackgroundData{"/gone.png"}},
                                      {"custom-8", config::GradientOption{"custom-8", {"#ff0000", "#0000ff"}, 45}}};
  inputs.thumbnails["/gone.png"] = Thumbnail{Thumbnail::State::Failed, {}};
  f.sheet.render(inputs);
  auto* desktop = f.visible("wallpaper-desktop");
  ASSERT_NE(desktop, nullptr);
  EXPECT_EQ(qobject_cast<QAbstractButton*>(desktop), nullptr);  // not clickable
  EXPECT_EQ(tooltip_text(desktop), "Unable to access desktop wallpaper");
  EXPECT_EQ(tooltip_text(f.visible("custom-image-0")), "This image could not be read");
  f.click("custom-image-0");
  f.click("custom-1");
  ASSERT_EQ(f.sent.size(), 2u);
  EXPECT_EQ(f.sent[0], messages::select_custom_background("custom-7"));
  EXPECT_EQ(f.sent[1], messages::select_custom_background("custom-8"));
  EXPECT_EQ(f.visible("wallpaper-custom-edit"), nullptr);

  // The current custom background gets its edit and delete buttons.
  inputs.wallpaper.gradient = project::GradientOption{"custom-8", {"#ff0000", "#0000ff"}, 45};
  f.sheet.render(inputs);
  f.click("wallpaper-custom-edit");
  f.click("wallpaper-custom-delete");
  f.click("wallpaper-add-background");
  ASSERT_EQ(f.sent.size(), 5u);
  EXPECT_EQ(f.sent[2], messages::open_background_editor("custom-8"));
  EXPECT_EQ(f.sent[3], messages::delete_custom_background("custom-8"));
  EXPECT_EQ(f.sent[4], messages::open_background_editor(std::nullopt));
}

TEST(WallpaperSheet, FrameTilesAndAspectAndBalanceReportTheirValues) {
  test::qt_app();
  Fixture f;
  auto inputs = plain_inputs();
  inputs.wallpaper.window_frame.style = "macos-dark";
  inputs.wallpaper.aspect_ratio = "16:9";
  f.sheet.render(inputs);
  auto* dark = f.visible<QAbstractButton>("frame-macos-dark");
  ASSERT_NE(dark, nullptr);
  EXPECT_EQ(dark->accessibleName(), "macOS Dark frame");
  EXPECT_EQ(f.find<QComboBox>("wallpaper-aspect")->currentText(), "16:9");
  f.click("frame-windows-light");
  auto* aspect = f.find<QComboBox>("wallpaper-aspect");
  Q_EMIT aspect->activated(0);
  f.find<QAbstractButton>("wallpaper-balance")->click();
  f.click("wallpaper-sheet-close");
  ASSERT_EQ(f.sent.size(), 4u);
  EXPECT_EQ(f.sent[0], messages::window_frame("windows-light"));
  EXPECT_EQ(f.sent[1], messages::aspect_ratio("auto"));
  EXPECT_EQ(f.sent[2], messages::balance(true));
  EXPECT_EQ(f.sent[3], messages::close_sheet());
}

// A picture that is neither the desktop's nor a saved one (a preset's, kept
// after its custom background was deleted) leaves every tile unchosen.
TEST(WallpaperSheet, TheChosenTileFollowsTheBackgroundPicture) {
  test::qt_app();
  Fixture f;
  auto inputs = plain_inputs();
  QImage black(64, 36, QImage::Format_RGB32);
  black.fill(Qt::black);
  inputs.desktop = DesktopLookup::Loaded;
  inputs.desktop_image = black;
  inputs.desktop_url = "/home/me/desk.png";
  inputs.config.custom_backgrounds = {{"saved", config::ImageBackgroundData{"/home/me/saved.png"}}};
  inputs.thumbnails["/home/me/saved.png"] = Thumbnail{Thumbnail::State::Ready, black};
  const std::string first(wallpaper_svg::builtin_wallpapers().front().id);
  struct Case {
    std::optional<std::string> image, gradient_id;
    std::vector<std::string> chosen;
  };
  for (const Case& c : {Case{"/home/me/elsewhere.png", std::nullopt, {}},
                        Case{"/home/me/desk.png", std::nullopt, {"wallpaper-desktop"}},
                        Case{"/home/me/saved.png", std::nullopt, {"custom-image-0"}},
                        Case{std::nullopt, first, {"wallpaper-builtin-" + first}}}) {
    SCOPED_TRACE(c.image.value_or(c.gradient_id.value_or("-")));
    inputs.wallpaper.background_image = c.image;
    inputs.wallpaper.gradient.reset();
    if (c.gradient_id) inputs.wallpaper.gradient = project::GradientOption{*c.gradient_id, {}, 0};
    f.sheet.render(inputs);
    std::vector<std::string> chosen;
    for (auto* tile : f.sheet.findChildren<background_controls::Tile*>())
      if (tile->isVisibleTo(&f.sheet) && tile->selected()) chosen.push_back(tile->objectName().toStdString());
    EXPECT_EQ(chosen, c.chosen);
  }
}

TEST(WallpaperSheet, BuiltinTilesAreDrawnNamedAndSendTheirId) {
  test::qt_app();
  Fixture f;
  auto inputs = plain_inputs();
  const auto builtins = wallpaper_svg::builtin_wallpapers();
  ASSERT_EQ(builtins.size(), 14u);
  const std::string first(builtins.front().id), second(builtins[1].id);
  inputs.wallpaper.gradient = project::GradientOption{first, {}, 0};
  inputs.wallpaper.padding = 48;
  inputs.desktop = DesktopLookup::Pending;
  inputs.config.presets = {named_preset("p1", "Soft")};
  inputs.config.default_preset_id = "p1";
  inputs.chosen_preset_id = "p1";
  f.sheet.render(inputs);
  auto* current = f.visible<background_controls::Tile>(QString::fromStdString("wallpaper-builtin-" + first));
  ASSERT_NE(current, nullptr);
  EXPECT_TRUE(current->selected());
  EXPECT_EQ(tooltip_text(current), QString::fromUtf8(builtins.front().name.data(), qsizetype(builtins.front().name.size())));
  f.click(QString::fromStdString("wallpaper-builtin-" + second));
  ASSERT_EQ(f.sent.size(), 1u);
  EXPECT_EQ(f.sent[0], messages::use_builtin_wallpaper(second));

  // The sheet as a person sees it, fully slid in.
  f.sheet.show();
  ASSERT_TRUE(test::run_until([&] { return f.sheet.slide_progress() >= 1.0; }));
  const QImage picture = f.sheet.grab().toImage();
  EXPECT_EQ(picture.width(), kSheetWidth);
  QDir().mkpath(MARVOKEL_ARTIFACTS_DIR);
  EXPECT_TRUE(picture.save(QString(MARVOKEL_ARTIFACTS_DIR) + "/wallpaper-sheet.png"));
}

TEST(BackgroundEditor, ANewFormAndItsLimits) {
  test::qt_app();
  Fixture f;
  auto inputs = plain_inputs();
  BackgroundFormView form;
  form.colors = {"#f97316", "#ec4899"};
  inputs.background_form = form;
  f.sheet.render(inputs);
  EXPECT_EQ(f.visible("wallpaper-sheet-body"), nullptr);
  EXPECT_EQ(f.visible<QLabel>("wallpaper-editor-title")->text(), "New Background");
  EXPECT_EQ(f.visible<QLabel>("wallpaper-editor-angle-value")->text(), "135°");
  EXPECT_EQ(f.visible<QLabel>("wallpaper-editor-save-label")->text(), "Save");
  EXPECT_NE(f.visible("wallpaper-editor-add-color"), nullptr);
  EXPECT_EQ(f.visible("wallpaper-editor-remove-0"), nullptr);
  EXPECT_EQ(f.visible("wallpaper-editor-palette"), nullptr);

  inputs.background_form->colors = {"#ef4444", "#f97316", "#f59e0b", "#84cc16", "#22c55e"};
  inputs.background_form->selected = 1;
  inputs.background_form->editing_id = "custom-3";
  f.sheet.render(inputs);
  EXPECT_EQ(f.visible<QLabel>("wallpaper-editor-title")->text(), "Edit Background");
  EXPECT_EQ(f.visible<QLabel>("wallpaper-editor-save-label")->text(), "Update");
  EXPECT_EQ(f.visible("wallpaper-editor-add-color"), nullptr);
  EXPECT_NE(f.visible("wallpaper-editor-remove-4"), nullptr);
  auto* picked = f.visible<SwatchButton>("wallpaper-editor-palette-#f97316");
  ASSERT_NE(picked, nullptr);
  EXPECT_TRUE(picked->highlighted());
  EXPECT_FALSE(f.visible<SwatchButton>("wallpaper-editor-palette-#ef4444")->highlighted());
  f.click("wallpaper-editor-palette-#3b82f6");
  f.click("wallpaper-editor-swatch-1");
  f.click("wallpaper-editor-remove-2");
  ASSERT_EQ(f.sent.size(), 3u);
  EXPECT_EQ(f.sent[0], messages::pick_palette_color("#3b82f6"));
  EXPECT_EQ(f.sent[1], messages::select_gradient_color(1));
  EXPECT_EQ(f.sent[2], messages::remove_gradient_color(2));
}

TEST(BackgroundEditor, TypingAColourKeepsTheFieldAndSendsTheText) {
  test::qt_app();
  Fixture f;
  auto inputs = plain_inputs();
  BackgroundFormView form;
  form.colors = {"#f97316", "#ec4899"};
  inputs.background_form = form;
  f.sheet.render(inputs);
  auto* hex = f.visible<QLineEdit>("wallpaper-editor-hex-0");
  ASSERT_NE(hex, nullptr);
  hex->setFocus();
  QTest::keyClick(hex, Qt::Key_Backspace);
  ASSERT_EQ(f.sent.size(), 1u);
  EXPECT_EQ(f.sent[0], messages::gradient_color_text("#f9731", 0));
  inputs.background_form->colors[0] = "#f9731";
  f.sheet.render(inputs);
  EXPECT_EQ(f.visible<QLineEdit>("wallpaper-editor-hex-0"), hex);
  // Text that does not parse stays as typed; the swatch paints black.
  EXPECT_EQ(hex->text(), "#f9731");
  EXPECT_EQ(f.visible<SwatchButton>("wallpaper-editor-swatch-0")->fill(), QColor(0, 0, 0));
}

TEST(BackgroundEditor, AnImageFormCannotBeSavedWithoutAnImageOrWhileThePickerIsOpen) {
  test::qt_app();
  Fixture f;
  auto inputs = plain_inputs();
  BackgroundFormView form;
  form.colors = {"#f97316", "#ec4899"};
  form.image_type = true;
  inputs.background_form = form;
  f.sheet.render(inputs);
  auto* save = f.visible<QAbstractButton>("wallpaper-editor-save");
  ASSERT_NE(save, nullptr);
  EXPECT_FALSE(save->isEnabled());
  EXPECT_EQ(f.visible("wallpaper-editor-change-image"), nullptr);
  f.click("wallpaper-editor-pick-image");
  ASSERT_EQ(f.sent.size(), 1u);
  EXPECT_EQ(f.sent[0], messages::pick_background_image());

  inputs.background_form->image_url = "/pics/a.png";
  f.sheet.render(inputs);
  save = f.visible<QAbstractButton>("wallpaper-editor-save");
  EXPECT_TRUE(save->isEnabled());
  EXPECT_NE(f.visible("wallpaper-editor-change-image"), nullptr);
  inputs.picker_busy = true;
  f.sheet.render(inputs);
  EXPECT_FALSE(save->isEnabled());

  // Back to the gradient: saving works again, the colours are kept.
  inputs.picker_busy = false;
  inputs.background_form->image_type = false;
  f.sheet.render(inputs);
  EXPECT_TRUE(f.visible<QAbstractButton>("wallpaper-editor-save")->isEnabled());
  EXPECT_EQ(f.visible<QLineEdit>("wallpaper-editor-hex-1")->text(), "#ec4899");
  f.click("wallpaper-editor-tab-Image");
  EXPECT_EQ(f.sent.back(), messages::background_type("image"));
}

}  // namespace
}  // namespace marvokel::wallpaper_sheet
