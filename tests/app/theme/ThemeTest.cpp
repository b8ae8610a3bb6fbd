#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPalette>
#include <QWidget>

#include <stdexcept>

#include "app/theme/Appearance.h"
#include "app/theme/Theme.h"
#include "support/QtApp.h"

namespace marvokel::theme {
namespace {

class ThemeInstall : public ::testing::Test {
 protected:
  void SetUp() override { test::qt_app(); }
  ThemeContext context;
};

TEST_F(ThemeInstall, BeforeAnyInstallTheDefaultDarkPaletteIsCurrentAndNoMode) {
  EXPECT_EQ(current_palette(context), build_palette(find_preset("default").dark, kDark));
  EXPECT_EQ(current_mode(context), std::nullopt);
}

TEST_F(ThemeInstall, RefusesToRunBeforeTheProviderExists) {
  EXPECT_THROW(install(context, kLight, "nord"), std::logic_error);
  EXPECT_EQ(current_mode(context), std::nullopt);
  EXPECT_EQ(current_palette(context), build_palette(find_preset("default").dark, kDark));
}

TEST_F(ThemeInstall, PublishesPaletteAndAppearanceOfTheChosenSet) {
  context.init_provider();
  install(context, kLight, "nord");
  EXPECT_EQ(current_mode(context), kLight);
  EXPECT_EQ(current_palette(context), build_palette(find_preset("nord").light, kLight));

  // A byte other than 1 takes the dark colour set, but only 2 the dark formulas.
  install(context, 0, "nord");
  EXPECT_EQ(current_palette(context), build_palette(find_preset("nord").dark, 0));
  EXPECT_FALSE(context.provider()->theme().dark);

  install(context, kDark, "Nord");  // unknown: falls back to "default"
  EXPECT_EQ(current_mode(context), kDark);
  EXPECT_EQ(current_palette(context), build_palette(find_preset("default").dark, kDark));

  // Qt's own widgets get the colours through the application palette.
  const QPalette qt = QGuiApplication::palette();
  EXPECT_EQ(qt.color(QPalette::Window), current_palette(context).qcolor(Palette::kBackground));
  EXPECT_EQ(qt.color(QPalette::Highlight), current_palette(context).qcolor(Palette::kAccent));
}

TEST_F(ThemeInstall, KitThemeIsFilledFromThePalette) {
  context.init_provider();
  install(context, kLight, "gruvbox");
  const Palette p = current_palette(context);
  const KitTheme& kit = context.provider()->theme();
  EXPECT_EQ(kit.name, "marvokel");
  EXPECT_FALSE(kit.dark);
  const std::size_t kit_slots[] = {0, 1, 6, 2, 1, 3, 4, 18, 12, 13, 14};
  for (int n = 1; n <= 11; ++n) EXPECT_EQ(kit.kit_color(n), p[kit_slots[n - 1]]) << "kit colour " << n;
  EXPECT_EQ(kit.neutral.solid, p[8]);
  EXPECT_EQ(kit.neutral.foreground, p[37]);
  EXPECT_EQ(kit.neutral.soft, color::quantize_to_hsla(color::mix_percent(p[8].to_rgba(), p[37].to_rgba(), 96)));
  EXPECT_NE(kit.neutral.soft, kit.neutral.solid);
  EXPECT_EQ(kit.accent.solid, p[9]);
  EXPECT_EQ(kit.accent.foreground, p[10]);
  EXPECT_EQ(kit.accent.soft, p[11]);
  EXPECT_EQ(kit.danger.solid, p[38]);
  EXPECT_EQ(kit.danger.foreground, p[40]);
  EXPECT_EQ(kit.menu_background, p[5]);
  EXPECT_EQ(kit.menu_separator, p[19]);
  EXPECT_EQ(kit.pressed_overlay.rgba8()[3], 38);  // slot 1 at 15 %
  EXPECT_EQ(kit.tooltip_show_delay_ms, 150);
  EXPECT_EQ(kit.tooltip_hide_delay_ms, 500);
  for (const auto& [shadow, alpha] : {std::pair{kit.shadows[0], 20}, std::pair{kit.shadows[1], 51}}) {
    EXPECT_EQ(shadow.color.rgba8(), (std::array<std::uint8_t, 4>{0, 0, 0, static_cast<std::uint8_t>(alpha)}));
    EXPECT_EQ(shadow.offset_x, 0);
    EXPECT_EQ(shadow.offset_y, 20);
    EXPECT_EQ(shadow.blur, 60);
    EXPECT_EQ(shadow.spread, 0);
  }
  EXPECT_EQ(kit.looks.at(ButtonLook::outlined).border, p[18]);
  EXPECT_EQ(kit.looks.at(ButtonLook::outlined).text, p[37]);
  EXPECT_FALSE(kit.looks.at(ButtonLook::outlined).background);
  EXPECT_EQ(kit.looks.at(ButtonLook::danger).background, p[38]);

  install(context, kDark, "gruvbox");
  EXPECT_TRUE(context.provider()->theme().dark);
}

TEST_F(ThemeInstall, NamedStylesApplyOverTheBaseOfTheirKind) {
  context.init_provider();
  install(context, kDark, "default");
  const Palette p = current_palette(context);
  const KitTheme& kit = context.provider()->theme();
  const StyleRegistry& styles = context.provider()->styles();

  // Selects: the base sets only the field's vertical padding.
  EXPECT_EQ(styles.select("").field_vertical_padding, 8);
  EXPECT_FALSE(styles.select("").field_height);
  EXPECT_EQ(styles.select("toolbar").field_vertical_padding, 0);
  EXPECT_EQ(styles.select("toolbar").list_corner_radius, 6);
  EXPECT_EQ(styles.select("toolbar").option_gap, 4);
  EXPECT_EQ(styles.select("toolbar").list_min_width, 64);
  EXPECT_EQ(styles.select("compact").field_vertical_padding, 4);
  EXPECT_EQ(styles.select("compact").option_vertical_padding, 2);
  EXPECT_EQ(styles.select("tool-popover").field_height, 24);
  EXPECT_EQ(styles.select("no-such-style").field_vertical_padding, 8);

  // Menus: named styles keep what they do not set.
  const MenuStyle base = styles.menu("");
  EXPECT_EQ(base.min_width, 128);
  EXPECT_EQ(base.max_height, 420);
  EXPECT_EQ(base.entry_min_height, 36);
  EXPECT_EQ(base.highlight_background, p[8]);
  const MenuStyle compact = styles.menu("compact");
  EXPECT_EQ(compact.min_width, 128);
  EXPECT_EQ(compact.panel_padding, 4);
  EXPECT_EQ(compact.entry_min_height, 24);
  EXPECT_EQ(compact.separator_inset, 15);
  EXPECT_EQ(styles.menu("accent").highlight_background, p[9]);
  EXPECT_EQ(styles.menu("accent").highlight_text, p[10]);
  EXPECT_EQ(styles.menu("neutral").highlight_background, kit.neutral.soft);

  // Tooltips: the base carries the theme's delays.
  EXPECT_EQ(styles.tooltip("native").show_delay_ms, 150);
  EXPECT_EQ(styles.tooltip("native").hide_delay_ms, 0);
  EXPECT_EQ(styles.tooltip("native").anchor_gap, 8);
  EXPECT_EQ(styles.tooltip("appkit-hover").show_delay_ms, 0);
  EXPECT_EQ(styles.tooltip("").hide_delay_ms, 500);

  // Buttons.
  const ButtonStyle trigger = styles.button("overlay-trigger");
  EXPECT_EQ(trigger.width, 48);
  EXPECT_EQ(trigger.size_class, 1);
  EXPECT_EQ(trigger.text->rgba8()[3], 217);              // slot 1 at 85 %
  EXPECT_EQ(trigger.pressed_background->rgba8()[3], 64);  // slot 1 at 25 %
  EXPECT_EQ(effective_pressed_text(trigger), kit.kit_color(2));
  EXPECT_EQ(effective_pressed_text(styles.button("muted-action")), kit.kit_color(2));
  EXPECT_EQ(effective_pressed_text(styles.button("muted")), kit.kit_color(3));
  EXPECT_EQ(styles.button("danger").look, ButtonLook::outlined);
  EXPECT_EQ(styles.button("danger-text").text, p[35]);
  EXPECT_EQ(styles.button("video-aspect").background, p[31]);
  EXPECT_EQ(styles.button("video-aspect").corner_radius, 1.5f);
  EXPECT_EQ(styles.button("overlay-disabled").opacity, 0.35f);
  for (const char* name : {"compact", "overlay", "preview", "preview-pill", "video-aspect-selected",
                           "settings-secondary", "overlay-trigger-tinted"}) {
    EXPECT_TRUE(styles.has_button(name)) << name;
  }

  // Inputs.
  EXPECT_EQ(styles.input("search").height, 32);
  EXPECT_EQ(styles.input("compact").text_size, 12);
  EXPECT_FALSE(styles.input("compact").horizontal_padding);
}

TEST(StyleRegistry, SecondRegistrationOfANameReplacesTheFirst) {
  StyleRegistry styles;
  styles.add("compact", ButtonStyle{.height = 28, .text_size = 12});
  styles.add("compact", ButtonStyle{.height = 30});
  EXPECT_EQ(styles.button("compact").height, 30);
  EXPECT_FALSE(styles.button("compact").text_size);
  // Kinds keep their own names apart.
  styles.add("compact", InputStyle{.height = 28});
  EXPECT_EQ(styles.button("compact").height, 30);
  EXPECT_EQ(styles.input("compact").height, 28);
}

class PaintCounter : public QWidget {
 public:
  int paints = 0;

 protected:
  void paintEvent(QPaintEvent*) override { ++paints; }
};

bool process_events_until(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > 5000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  return true;
}

TEST_F(ThemeInstall, ReinstallRepaintsOpenWindows) {
  context.init_provider();
  install(context, kDark, "default");
  PaintCounter window;
  window.resize(40, 40);
  window.show();
  ASSERT_TRUE(process_events_until([&] { return window.paints > 0; }));
  QCoreApplication::processEvents();
  window.paints = 0;

  reinstall(context, kLight, "one");
  EXPECT_EQ(current_palette(context), build_palette(find_preset("one").light, kLight));
  EXPECT_TRUE(process_events_until([&] { return window.paints > 0; }));
}

}  // namespace
}  // namespace marvokel::theme
