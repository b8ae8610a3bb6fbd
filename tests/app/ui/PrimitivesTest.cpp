// Styled primitives: easing, text styles, panels, buttons, options, hover
// states and revealing a focused child.
#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>
#include <functional>

#include "app/theme/Appearance.h"
#include "app/theme/Theme.h"
#include "app/ui/icon/Icon.h"
#include "app/ui/focus_reveal/FocusReveal.h"
#include "app/ui/primitives/Button.h"
#include "app/ui/primitives/Easing.h"
#include "app/ui/primitives/HoverFade.h"
#include "app/ui/primitives/Inputs.h"
#include "app/ui/primitives/Panels.h"
#include "app/ui/primitives/PopupPlacement.h"
#include "app/ui/primitives/TextStyles.h"
#include "support/QtApp.h"
#include "support/QtWait.h"

namespace marvokel::primitives {
namespace {

// A 320 x 200 body 4 px under a 24 px trigger on a 1920 x 1080 work area
// that starts at (0, 30), or on a second screen to its right.
TEST(PopupPosition, StaysWholeOnTheAnchorsScreen) {
  const QRect area(0, 30, 1920, 1050);
  const QRect right_screen(1920, 0, 1280, 1024);
  struct Case {
    const char* name;
    QRect anchor;
    QRect area;
    QMargins margins;
    QPoint expected;
  };
  const Case cases[] = {
      {"room everywhere", {100, 100, 24, 24}, area, {}, {100, 128}},
      {"past the right edge", {1800, 100, 24, 24}, area, {}, {1600, 128}},
      {"right edge of the second screen", {3150, 10, 24, 24}, right_screen, {}, {2880, 38}},
      {"no room below: above", {100, 1000, 24, 24}, area, {}, {100, 796}},
      {"no room either way: inside at the bottom", {100, 200, 24, 24}, QRect(0, 0, 800, 300), {}, {100, 100}},
      {"past the left edge", {-50, 100, 24, 24}, area, {}, {0, 128}},
      {"shadow room around the body", {1800, 100, 24, 24}, area, {20, 4, 20, 40}, {1580, 124}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(popup_position(c.anchor, QSize(320, 200), 4, c.area, c.margins), c.expected) << c.name;
  // Larger than the area: the top-left corner stays on the screen.
  EXPECT_EQ(popup_position({1800, 100, 24, 24}, QSize(2500, 1200), 4, area), QPoint(0, 30));
}

// x(t) is increasing for control x values in [0, 1], so bisection on t finds
// the curve point of a given x to any precision.
double oracle(const CubicBezier& c, double x) {
  auto at = [](double t, double p1, double p2) { return 3 * (1 - t) * (1 - t) * t * p1 + 3 * (1 - t) * t * t * p2 + t * t * t; };
  double lo = 0, hi = 1;
  for (int i = 0; i < 200; ++i) {
    const double mid = (lo + hi) / 2;
    (at(mid, c.x1, c.x2) < x ? lo : hi) = mid;
  }
  return at((lo + hi) / 2, c.y1, c.y2);
}

TEST(Easing, LinearCurveReturnsItsClampedInput) {
  const CubicBezier linear{0, 0, 1, 1};
  for (float x : {0.0f, 0.1f, 0.37f, 0.5f, 0.99f, 1.0f}) EXPECT_NEAR(cubic_bezier(linear, x), x, 1e-6f) << x;
  EXPECT_EQ(cubic_bezier(linear, -0.5f), 0.0f);
  EXPECT_EQ(cubic_bezier(linear, 1.5f), 1.0f);
}

TEST(Easing, CurvesAgreeWithBisection) {
  for (const CubicBezier& curve : {kEaseOut, CubicBezier{0.42f, 0, 0.58f, 1}, CubicBezier{0.25f, 0.1f, 0.25f, 1}}) {
    for (float x : {0.1f, 0.5f, 0.9f}) {
      EXPECT_NEAR(cubic_bezier(curve, x), oracle(curve, x), 1e-4) << curve.x1 << "," << curve.y1 << " at " << x;
    }
  }
  // The ease-out curve is flat in x at its start: the first step stops and
  // the end point stays exact.
  EXPECT_EQ(cubic_bezier(kEaseOut, 0), 0.0f);
  EXPECT_NEAR(cubic_bezier(kEaseOut, 1), 1.0f, 1e-6f);
}

struct ThemeFixture {
  theme::ThemeContext context;
  ThemeFixture() {
    test::qt_app();
    context.init_provider();
    theme::install(context, theme::kLight, "default");
  }
  theme::Palette palette() const { return theme::current_palette(context); }
  const theme::ThemeProvider& provider() const { return *context.provider(); }
};

TEST(TextStyles, SizesWeightsAndSlots) {
  ThemeFixture f;
  const theme::Palette p = f.palette();
  struct Case {
    const char* name;
    std::function<QLabel*()> make;
    int size, weight;
    std::size_t slot;
    bool wraps;
  };
  const Case cases[] = {
      {"title", [&] { return title_text("T", p, 600); }, 14, 600, 1, false},
      {"title medium", [&] { return title_text_medium("T", p); }, 14, 500, 1, false},
      {"description", [&] { return description_text("D", p); }, 12, 400, 32, true},
      {"body", [&] { return body_text("B", p); }, 14, 400, 32, true},
      {"caption", [&] { return caption_text("C", p); }, 12, 400, 32, false},
  };
  for (const auto& c : cases) {
    std::unique_ptr<QLabel> label(c.make());
    EXPECT_EQ(label->font().pixelSize(), c.size) << c.name;
    EXPECT_EQ(label->font().weight(), c.weight) << c.name;
    EXPECT_EQ(label->palette().color(QPalette::WindowText), p.qcolor(c.slot)) << c.name;
    EXPECT_EQ(label->wordWrap(), c.wraps) << c.name;
  }
  std::unique_ptr<QWidget> error(error_caption(new QLabel("bad"), p));
  EXPECT_EQ(error->findChild<QLabel*>()->palette().color(QPalette::WindowText), p.qcolor(theme::Palette::kErrorText));
}

TEST(Panels, FloatingPanelPaintsItsSurfaceAndBorder) {
  ThemeFixture f;
  const theme::Palette p = f.palette();
  FloatingPanel panel(p);
  panel.resize(80, 40);
  EXPECT_EQ(panel.background().alpha(), std::lround(p[31].a * 255 * 0.95f));
  EXPECT_EQ(panel.border().alpha(), std::lround(p[32].a * 255 * 0.35f));
  EXPECT_EQ(panel.row()->contentsMargins(), QMargins(4, 4, 4, 4));
  QImage image(panel.size(), QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  ASSERT_NE(panel.graphicsEffect(), nullptr) << "the panel shadow";
  panel.setGraphicsEffect(nullptr);  // the surface alone
  panel.render(&image);
  const QColor centre = image.pixelColor(40, 20);
  EXPECT_EQ(centre.alpha(), panel.background().alpha());
  EXPECT_NEAR(centre.red(), panel.background().red(), 2);
  EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << "corners are rounded";
  EXPECT_EQ(panel_shadow().color, QColor(0, 0, 0, 64));
}

TEST(Buttons, IconButtonsSizesStylesAndStates) {
  ThemeFixture f;
  const auto& kit = f.provider().theme();
  std::unique_ptr<KitButton> plain(icon_button(f.provider(), "toolbar-copy", "copy"));
  std::unique_ptr<KitButton> small(muted_small_icon_button(f.provider(), "history-delete", "trash2"));
  EXPECT_EQ(plain->objectName(), "toolbar-copy");
  EXPECT_EQ(plain->size(), QSize(28, 28));
  EXPECT_EQ(small->size(), QSize(24, 24));
  auto* small_icon = small->findChild<icon::Icon*>();
  ASSERT_NE(small_icon, nullptr);
  EXPECT_EQ(small_icon->width(), 14);
  // Muted buttons draw their icon in kit colour 3, plain ones in kit colour 2.
  EXPECT_EQ(small_icon->palette().color(QPalette::WindowText), kit.kit_color(3).to_qcolor());
  EXPECT_EQ(plain->findChild<icon::Icon*>()->palette().color(QPalette::WindowText), kit.kit_color(2).to_qcolor());

  // Hovering lights the background; the accent look paints accent colours.
  const QColor idle = plain->current_background();
  QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
  QCoreApplication::sendEvent(plain.get(), &enter);
  EXPECT_NE(plain->current_background(), idle);
  plain->set_look(theme::ButtonLook::accent);
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(plain.get(), &leave);
  EXPECT_EQ(plain->current_background(), kit.accent.solid.to_qcolor());
  EXPECT_EQ(plain->current_text(), kit.accent.foreground.to_qcolor());

  int clicks = 0;
  QObject::connect(plain.get(), &QAbstractButton::clicked, [&] { ++clicks; });
  plain->click();
  EXPECT_EQ(clicks, 1);

  std::unique_ptr<KitButton> save(icon_text_button(f.provider(), "wallpaper-preset-save", "save", 14, "Save", 8));
  EXPECT_EQ(save->content()->spacing(), 8);
  EXPECT_EQ(save->findChild<QLabel*>()->text(), "Save");
  with_child_id(save.get(), "wallpaper", "visual");
  EXPECT_EQ(save->objectName(), "wallpaper-visual");
}

TEST(Options, PairsKeepOrderAndLookupIsExact) {
  auto options = options_from_pairs({{"png", "PNG"}, {"jpg", "JPEG"}, {"png", "second"}});
  ASSERT_EQ(options.size(), 3u);
  EXPECT_EQ(options[1].label, "JPEG");
  EXPECT_EQ(find_option_label(options, "png"), "PNG");
  EXPECT_EQ(find_option_label(options, "PNG"), std::nullopt);
  EXPECT_EQ(find_option_label(options, ""), std::nullopt);
  test::qt_app();
  std::unique_ptr<QComboBox> select(select_with_value(options, "jpg"));
  EXPECT_EQ(select->currentIndex(), 1);
  EXPECT_EQ(select->currentData().toString(), "jpg");
  std::unique_ptr<QComboBox> none(select_with_value(options, "gif"));
  EXPECT_EQ(none->currentIndex(), -1);
  std::unique_ptr<QPlainTextEdit> notes(multiline_input("a"));
  EXPECT_GE(notes->minimumHeight(), 76);
}

TEST(HoverFade, SharedByIdAndShownOnlyInAnActiveWindow) {
  test::qt_app();
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* a = new QWidget;
  auto* b = new QWidget;
  auto* other = new QWidget;
  auto* a_content = new QLabel("a");
  auto* b_content = new QLabel("b");
  auto* other_content = new QLabel("o");
  for (QWidget* w : {a, b, other, static_cast<QWidget*>(a_content), static_cast<QWidget*>(b_content),
                     static_cast<QWidget*>(other_content)}) {
    layout->addWidget(w);
  }
  HoverFadeStore store(&window);
  store.track(a, "row-1", a_content);
  store.track(b, "row-1", b_content);
  store.track(other, "row-2", other_content);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(test::run_until([&] { return window.isActiveWindow(); }));

  EXPECT_FALSE(a_content->isVisible()) << "no hover yet";
  QEvent enter(QEvent::Enter);
  QCoreApplication::sendEvent(a, &enter);
  EXPECT_TRUE(store.state("row-1").hovered);
  EXPECT_TRUE(a_content->isVisible());
  EXPECT_TRUE(b_content->isVisible()) << "the same id shares the state";
  EXPECT_FALSE(other_content->isVisible());
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(b, &leave);
  EXPECT_FALSE(store.state("row-1").hovered);
  EXPECT_TRUE(store.state("row-1").hovered_once);
  EXPECT_FALSE(a_content->isVisible());
  EXPECT_FALSE(store.state("row-2").hovered_once);

  // Hovered in an inactive window: nothing shows.
  QWidget elsewhere;
  elsewhere.show();
  elsewhere.activateWindow();
  ASSERT_TRUE(test::run_until([&] { return !window.isActiveWindow(); }));
  store.set_hovered("row-2", true);
  EXPECT_FALSE(other_content->isVisible());
}

TEST(HoverFade, AStateGoesWithTheLastElementOfItsId) {
  test::qt_app();
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* a = new QWidget;
  auto* b = new QWidget;
  auto* content = new QLabel("hover");
  for (QWidget* w : {a, b, static_cast<QWidget*>(content)}) layout->addWidget(w);
  HoverFadeStore store(&window);
  store.track(a, "row-1", nullptr);
  store.track(b, "row-1", nullptr);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(test::run_until([&] { return window.isActiveWindow(); }));

  // Removed while the pointer is over it: no Leave ever comes.
  QEvent enter(QEvent::Enter);
  QCoreApplication::sendEvent(a, &enter);
  delete a;
  EXPECT_TRUE(store.state("row-1").hovered) << "b still shows the id";
  delete b;
  EXPECT_FALSE(store.state("row-1").hovered);
  EXPECT_FALSE(store.state("row-1").hovered_once);

  // A new element of that id starts without hover.
  auto* again = new QWidget;
  layout->addWidget(again);
  store.track(again, "row-1", content);
  EXPECT_FALSE(content->isVisible());
}

TEST(FocusReveal, RevealStartAlongOneAxis) {
  struct Case {
    int start, length, child_start, child_length;
    std::optional<int> expected;
  };
  const Case cases[] = {
      {100, 200, 150, 50, std::nullopt},  // fully visible
      {100, 200, 100, 200, std::nullopt},  // exactly the range
      {100, 200, 80, 50, 80},             // starts before: start at start
      {100, 200, 280, 50, 130},           // ends after: end at end
      {100, 200, 50, 400, 50},            // larger than the range: its start wins
  };
  for (const auto& c : cases) {
    EXPECT_EQ(focus_reveal::reveal_start(c.start, c.length, c.child_start, c.child_length), c.expected)
        << c.child_start << "+" << c.child_length;
  }
}

TEST(FocusReveal, FocusingAChildScrollsItIntoView) {
  test::qt_app();
  focus_reveal::PreviewFocusReveal reveal;
  reveal.resize(200, 100);
  std::vector<QLineEdit*> fields;
  for (int i = 0; i < 10; ++i) {
    auto* field = new QLineEdit(QString::number(i));
    field->setFixedHeight(40);
    reveal.column()->addWidget(field);
    fields.push_back(field);
  }
  reveal.show();
  reveal.activateWindow();
  ASSERT_TRUE(test::run_until([&] { return reveal.isActiveWindow(); }));
  QScrollBar* bar = reveal.verticalScrollBar();
  ASSERT_EQ(bar->value(), 0);

  fields[0]->setFocus();
  ASSERT_TRUE(test::run_until([&] { return fields[0]->hasFocus(); }));
  EXPECT_EQ(bar->value(), 0) << "a visible child causes no scrolling";

  fields[5]->setFocus();
  ASSERT_TRUE(test::run_until([&] { return fields[5]->hasFocus(); }));
  const int bottom = fields[5]->mapTo(reveal.widget(), QPoint(0, 0)).y() + 40;
  EXPECT_EQ(bar->value(), bottom - reveal.viewport()->height()) << "its end at the end of the view";

  fields[1]->setFocus();
  ASSERT_TRUE(test::run_until([&] { return fields[1]->hasFocus(); }));
  EXPECT_EQ(bar->value(), fields[1]->mapTo(reveal.widget(), QPoint(0, 0)).y()) << "its start at the start";
}

}  // namespace
}  // namespace marvokel::primitives
