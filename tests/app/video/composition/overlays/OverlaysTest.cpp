#include <gtest/gtest.h>

#include <algorithm>

#include "app/render/RasterCanvas.h"
#include "app/video/composition/CompositorFixture.h"
#include "app/video/composition/overlays/KeyboardOverlay.h"
#include "app/video/composition/overlays/OverlayText.h"
#include "app/video/composition/overlays/SubtitleOverlay.h"
#include "support/QtApp.h"

namespace marvokel::composition {
namespace {

using test::identity_map;

subtitles::SubtitleSegment segment(double start, double end, std::string text,
                                   std::optional<std::vector<subtitles::SubtitleWord>> words = std::nullopt) {
  subtitles::SubtitleSegment s;
  s.start = start;
  s.end = end;
  s.text = std::move(text);
  s.words = std::move(words);
  return s;
}

subtitles::SubtitleWord word(std::string text, double start, double end) {
  subtitles::SubtitleWord w;
  w.text = std::move(text);
  w.start = start;
  w.end = end;
  return w;
}

keyboard_audio::KeyboardKeyEvent key(double t, std::string k, std::vector<std::string> modifiers,
                                     std::string type = "down") {
  keyboard_audio::KeyboardKeyEvent e;
  e.timestamp = t;
  e.key = std::move(k);
  e.modifiers = std::move(modifiers);
  e.type = std::move(type);
  return e;
}

// Largest alpha over a block of pixels.
int max_alpha(const QImage& image, int x0, int y0, int x1, int y1) {
  int best = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) best = std::max(best, qAlpha(image.pixel(x, y)));
  return best;
}

TEST(OverlayText, KeywordSizesAndAlphaSteps) {
  EXPECT_EQ(font_size_for("small"), 108);
  EXPECT_EQ(font_size_for("large"), 180);
  EXPECT_EQ(font_size_for("medium"), 144);
  EXPECT_EQ(font_size_for("huge"), 144);
  EXPECT_DOUBLE_EQ(quantize_alpha(0.25), 63.0 / 255);
  EXPECT_DOUBLE_EQ(quantize_alpha(2), 1);
  EXPECT_DOUBLE_EQ(quantize_alpha(-1), 0);
}

TEST(SubtitleOverlay, SpokenWordsAndPlainSegments) {
  subtitles::SubtitleData data;
  data.segments = {
      segment(0, 3, "unused text", std::vector{word("one", 1.0, 1.4), word("two", 1.5, 1.9), word("three", 2.0, 2.5)}),
      segment(4, 6, "  plain   spoken text "),
      segment(7, 8, "   "),
  };
  struct Case {
    double u;
    std::optional<std::vector<std::string>> tokens;
    std::size_t spoken;
  } cases[] = {
      {0.5, std::nullopt, 0},  // before the first word: the segment has not begun
      {1.0, std::vector<std::string>{"one", "two", "three"}, 1},
      {1.7, std::vector<std::string>{"one", "two", "three"}, 2},
      {3.0, std::vector<std::string>{"one", "two", "three"}, 3},
      {5.0, std::vector<std::string>{"plain", "spoken", "text"}, 3},  // all at once without words
      {7.5, std::nullopt, 0},  // no tokens
      {9.0, std::nullopt, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.u);
    const auto got = spoken_tokens_at(data, c.u);
    ASSERT_EQ(got.has_value(), c.tokens.has_value());
    if (!got) continue;
    EXPECT_EQ(got->tokens, *c.tokens);
    EXPECT_EQ(got->spoken, c.spoken);
  }

  // Words out of order: counting stops at the first later word.
  subtitles::SubtitleData unsorted;
  unsorted.segments = {segment(0, 5, "", std::vector{word("a", 1, 2), word("b", 4, 5), word("c", 2, 3)})};
  EXPECT_EQ(spoken_tokens_at(unsorted, 3.5)->spoken, 1u);
}

TEST(SubtitleOverlay, WrapsGreedilyAtTheLimit) {
  auto measure = [](std::string_view s) { return 10.0 * static_cast<double>(s.size()); };
  const std::vector<std::string> tokens{"aaa", "bb", "cccccccccccccc", "d", "e"};
  const auto lines = wrap_subtitle_tokens(tokens, 60, measure);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].text, "aaa bb");
  EXPECT_EQ(lines[1].text, "cccccccccccccc");  // too wide, alone on its line
  EXPECT_EQ(lines[2].text, "d e");
  EXPECT_EQ(lines[2].tokens, (std::vector<std::string>{"d", "e"}));
}

TEST(SubtitleOverlay, ZoneOnlyForVisibleBottomSubtitles) {
  subtitles::SubtitleData data;
  data.segments = {segment(0, 1, "x")};
  model::SubtitleStyle style;  // bottom, medium
  EXPECT_DOUBLE_EQ(*subtitle_zone_top(&data, style, 1080), 1080 - 40 - (144 * 1.3 + 64));
  EXPECT_FALSE(subtitle_zone_top(nullptr, style, 1080));
  style.position = "center";
  EXPECT_FALSE(subtitle_zone_top(&data, style, 1080));
  style.position = "bottom";
  style.visible = false;
  EXPECT_FALSE(subtitle_zone_top(&data, style, 1080));
  style.visible = true;
  const subtitles::SubtitleData empty;
  EXPECT_FALSE(subtitle_zone_top(&empty, style, 1080));
}

TEST(SubtitleOverlay, BoxColourFollowsTheBackgroundKeyword) {
  marvokel::test::qt_app();
  subtitles::SubtitleData data;
  data.segments = {segment(0, 5, "WW")};
  const auto map = identity_map(10);
  struct Case {
    const char* background;
    int alpha, red;
  } cases[] = {{"dark", 255, 0}, {"light", 255, 255}, {"none", 0, 0}, {"other", 255, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.background);
    model::SubtitleStyle style;
    style.font_size = "small";
    style.background_color = c.background;
    auto canvas = canvas::RasterCanvas::create(1200, 600);
    ASSERT_TRUE(canvas);
    draw_subtitles(*canvas, data, style, map, 1.0, 1200, 600);
    // Top of the box: 600 − 40 − (108 × 1.3 + 64) = 355.6; sample above the text.
    const QRgb p = canvas->pixmap().pixel(600, 362);
    EXPECT_EQ(qAlpha(p), c.alpha);
    EXPECT_EQ(qRed(p), c.red);
    EXPECT_EQ(qAlpha(canvas->pixmap().pixel(600, 340)), 0);  // above the box
  }
}

TEST(SubtitleOverlay, SpokenWordsLightUpInPlace) {
  marvokel::test::qt_app();
  subtitles::SubtitleData data;
  data.segments = {segment(0, 20, "", std::vector{word("WW", 0, 1), word("WW", 10, 11)})};
  const auto map = identity_map(30);
  model::SubtitleStyle style;
  style.font_size = "small";
  style.background_color = "none";
  style.opacity = 1;
  auto canvas = canvas::RasterCanvas::create(1200, 600);
  ASSERT_TRUE(canvas);
  draw_subtitles(*canvas, data, style, map, 5.0, 1200, 600);
  const QImage& img = canvas->pixmap();
  const int spoken = max_alpha(img, 0, 300, 600, 600);
  const int upcoming = max_alpha(img, 600, 300, 1200, 600);
  EXPECT_GE(spoken, 250);
  EXPECT_NEAR(upcoming, 89, 3);  // q(0.35)

  // Opacity 0 still shows upcoming words at q(0.25).
  style.opacity = 0;
  auto faint = canvas::RasterCanvas::create(1200, 600);
  draw_subtitles(*faint, data, style, map, 5.0, 1200, 600);
  EXPECT_NEAR(max_alpha(faint->pixmap(), 600, 300, 1200, 600), 63, 3);
  EXPECT_NEAR(max_alpha(faint->pixmap(), 0, 300, 600, 600), 63, 3);

  // Position "top": the box starts 40 px from the top.
  style.opacity = 1;
  style.position = "top";
  auto top = canvas::RasterCanvas::create(1200, 600);
  draw_subtitles(*top, data, style, map, 5.0, 1200, 600);
  EXPECT_GT(max_alpha(top->pixmap(), 0, 40, 1200, 245), 200);
  EXPECT_EQ(max_alpha(top->pixmap(), 0, 300, 1200, 600), 0);

  // A time that does not map draws nothing.
  auto none = canvas::RasterCanvas::create(1200, 600);
  draw_subtitles(*none, data, style, map, 40.0, 1200, 600);
  EXPECT_EQ(max_alpha(none->pixmap(), 0, 0, 1200, 600), 0);
}

TEST(KeyboardOverlay, PillLabelsForModifierCombinations) {
  struct Case {
    std::vector<std::string> modifiers;
    const char* key;
    bool windows;
    const char* label;
  } cases[] = {
      {{"command", "shift"}, "s", false, "Shift+Super+S"},
      {{"shift", "control", "option", "command"}, "Return", false, "Ctrl+Alt+Shift+Super+↩"},
      {{"control", "shift"}, "s", true, "Ctrl+Shift+S"},
      {{"meta", "alt", "control"}, "Tab", true, "Ctrl+Alt+Win+⇥"},
      {{"option"}, "LeftArrow", true, "←"},  // option has no Windows label and is not in its order
      {{"fn", "command"}, "Escape", false, "Super+⎋"},
      {{"command"}, "é", false, "Super+É"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shortcut_label(c.modifiers, c.key, c.windows), c.label) << c.label;
  }
  EXPECT_EQ(modifier_key_name("meta"), "Super");
  EXPECT_EQ(modifier_key_name("alt"), "Alt");
  EXPECT_EQ(modifier_key_name("hyper"), "");
  EXPECT_EQ(key_label("ForwardDelete"), "⌦");
  EXPECT_EQ(key_label("f5"), "F5");
}

TEST(KeyboardOverlay, OnlyRecentShortcutsShow) {
  keyboard_audio::KeyboardData data;
  data.events = {
      key(1.0, "s", {"command"}),
      key(1.1, "a", {"shift"}),             // shift alone is no shortcut
      key(1.2, "c", {"command"}, "up"),     // not a press
      key(1.3, "x", {"fn", "meta"}),        // neither
      key(1.4, "z", {"alt"}),
  };
  auto items = keyboard_items_at(data, 1.0, 1.5);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].label, "Super+S");
  EXPECT_DOUBLE_EQ(items[0].expiry, 2.0);
  EXPECT_EQ(items[1].label, "Z");  // "alt" is not among the modifiers ordered for the pill
  EXPECT_TRUE(keyboard_items_at(data, 1.0, 0.5).empty());  // before the press
  EXPECT_EQ(keyboard_items_at(data, 1.0, 2.3).size(), 1u);  // the first has expired

  keyboard_audio::KeyboardData five;
  for (int i = 0; i < 5; ++i) five.events.push_back(key(1.0 + 0.1 * i, std::string(1, char('a' + i)), {"control"}));
  items = keyboard_items_at(five, 2.0, 1.5);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].label, "Ctrl+C");
  EXPECT_EQ(items[2].label, "Ctrl+E");

  five.meta.platform = "windows";
  EXPECT_EQ(keyboard_items_at(five, 2.0, 1.5)[0].label, "Ctrl+C");
}

TEST(KeyboardOverlay, PillsSitAtTheBottomAndAvoidBottomSubtitles) {
  marvokel::test::qt_app();
  keyboard_audio::KeyboardData data;
  data.events = {key(1.0, "s", {"command"})};
  const auto map = identity_map(10);
  model::KeyboardStyle style;
  style.visible = true;
  style.font_size = "small";
  style.opacity = 1;

  // Pill height 108 × 1.3 + 64 = 204.4; bottom edge 40 px above the frame's.
  auto canvas = canvas::RasterCanvas::create(1200, 800);
  draw_keyboard_overlay(*canvas, data, style, std::nullopt, map, 1.1, 1200, 800);
  const QImage& img = canvas->pixmap();
  EXPECT_EQ(qAlpha(img.pixel(600, 757)), 255);
  EXPECT_EQ(qAlpha(img.pixel(600, 763)), 0);
  EXPECT_EQ(qAlpha(img.pixel(600, 553)), 0);
  EXPECT_EQ(qAlpha(img.pixel(100, 700)), 0);  // centred, not full width
  // White label in the middle of the pill.
  int brightest = 0;
  for (int x = 500; x < 700; ++x) brightest = std::max(brightest, qRed(img.pixel(x, 658)));
  EXPECT_GT(brightest, 200);

  // With a bottom subtitle zone at 600 the pill ends 16 px above it.
  auto moved = canvas::RasterCanvas::create(1200, 800);
  draw_keyboard_overlay(*moved, data, style, 600.0, map, 1.1, 1200, 800);
  EXPECT_EQ(qAlpha(moved->pixmap().pixel(600, 580)), 255);
  EXPECT_EQ(qAlpha(moved->pixmap().pixel(600, 590)), 0);

  // Fading over the last 30 %: the label dims, the pill stays opaque.
  auto fading = canvas::RasterCanvas::create(1200, 800);
  draw_keyboard_overlay(*fading, data, style, std::nullopt, map, 1.85, 1200, 800);
  int dim = 0;
  for (int x = 500; x < 700; ++x) dim = std::max(dim, qRed(fading->pixmap().pixel(x, 658)));
  EXPECT_NEAR(dim, 127, 4);  // q(0.5 × 1)
  EXPECT_EQ(qAlpha(fading->pixmap().pixel(600, 757)), 255);

  style.visible = false;
  auto hidden = canvas::RasterCanvas::create(1200, 800);
  draw_keyboard_overlay(*hidden, data, style, std::nullopt, map, 1.1, 1200, 800);
  EXPECT_EQ(max_alpha(hidden->pixmap(), 0, 0, 1200, 800), 0);
}

}  // namespace
}  // namespace marvokel::composition
