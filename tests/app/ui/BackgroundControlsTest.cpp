// The background grid's tiles, loading tile, placeholder and section label.
#include "app/ui/background_controls/BackgroundControls.h"

#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QImage>
#include <QMouseEvent>

#include "app/theme/Presets.h"
#include "app/ui/icon/Icon.h"
#include "app/ui/tooltip/HoverTooltip.h"
#include "support/QtApp.h"

namespace marvokel::background_controls {
namespace {

theme::Palette palette() { return theme::build_palette(theme::find_preset("default").dark, 2); }

TEST(BackgroundControls, TileTooltipText) {
  const struct {
    QString label;
    bool selected;
    QString expected;
  } cases[] = {
      {"Ocean", true, "Ocean (selected)"},
      {"Ocean", false, "Ocean"},
      {"", false, "Background"},
      {"", true, "Background (selected)"},
  };
  for (const auto& c : cases) EXPECT_EQ(tile_tooltip(c.label, c.selected), c.expected) << c.label.toStdString();
}

void hover(QWidget* w, bool inside) {
  if (inside) {
    QEnterEvent event(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(w, &event);
  } else {
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(w, &event);
  }
}

// Drawn through premultiplied alpha, channels may be off by a little.
bool near(const QColor& a, const QColor& b) {
  return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 &&
         std::abs(a.blue() - b.blue()) <= 2 && std::abs(a.alpha() - b.alpha()) <= 1;
}

// The colour at the middle of the tile's top border, drawn on transparency.
QColor top_border_pixel(QWidget* w) {
  QImage image(w->size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  w->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image.pixelColor(w->width() / 2, 1);
}

TEST(BackgroundControls, TileBordersIdsTooltipAndClick) {
  test::qt_app();
  const auto p = palette();
  int clicks = 0;
  std::unique_ptr<Tile> selected(tile({.id = "wallpaper-ocean", .size = 64, .selected = true, .label = "Ocean",
                                       .on_click = [&clicks] { ++clicks; }},
                                      p));
  std::unique_ptr<Tile> plain(tile({.id = "color-3", .size = 48}, p));

  EXPECT_EQ(selected->size(), QSize(64, 64));
  EXPECT_EQ(selected->visual()->objectName(), "wallpaper-ocean-visual");
  const auto* tip = tooltip::hover_tooltip_of(selected.get());
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(tip->objectName(), "wallpaper-ocean-tooltip");
  EXPECT_EQ(tip->text(), "Ocean (selected)");
  EXPECT_EQ(tooltip::hover_tooltip_of(plain.get())->text(), "Background");

  // Selected: the accent border, unchanged by hovering.
  EXPECT_EQ(selected->border_color(), p.qcolor(kSelectedBorderSlot));
  hover(selected.get(), true);
  EXPECT_EQ(selected->border_color(), p.qcolor(kSelectedBorderSlot));
  EXPECT_TRUE(near(top_border_pixel(selected.get()), p.qcolor(kSelectedBorderSlot)));

  // Unselected: transparent, the border slot while hovered.
  EXPECT_EQ(plain->border_color(), std::nullopt);
  EXPECT_EQ(top_border_pixel(plain.get()).alpha(), 0);
  hover(plain.get(), true);
  EXPECT_EQ(plain->border_color(), p.qcolor(kHoverBorderSlot));
  EXPECT_TRUE(near(top_border_pixel(plain.get()), p.qcolor(kHoverBorderSlot)));
  hover(plain.get(), false);
  EXPECT_EQ(plain->border_color(), std::nullopt);

  // A click on the content is a click on the tile.
  selected->resize(64, 64);
  QWidget* content = selected->content();
  content->setGeometry(4, 4, 56, 56);
  for (const auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent event(type, QPointF(10, 10), content->mapToGlobal(QPointF(10, 10)), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(content, &event);
  }
  EXPECT_EQ(clicks, 1);
  plain->click();
  EXPECT_EQ(clicks, 1);
}

TEST(BackgroundControls, LoadingTileShowsTheMutedSpinnerInAPlaceholder) {
  test::qt_app();
  const auto p = palette();
  std::unique_ptr<Tile> loading(loading_tile("wallpaper-custom", 56, p));
  EXPECT_FALSE(loading->selected());
  EXPECT_EQ(loading->objectName(), "wallpaper-custom");
  auto* spinner = loading->findChild<icon::Loader*>("wallpaper-custom-spinner");
  ASSERT_NE(spinner, nullptr);
  EXPECT_EQ(spinner->size(), QSize(kLoaderSize, kLoaderSize));
  EXPECT_EQ(spinner->palette().color(QPalette::WindowText), p.qcolor(theme::Palette::kMutedText));
  EXPECT_NE(qobject_cast<Placeholder*>(spinner->parentWidget()), nullptr);
  EXPECT_EQ(loading->content(), spinner->parentWidget());
}

TEST(BackgroundControls, SectionLabelTakesMutedOrTextColour) {
  test::qt_app();
  const auto p = palette();
  for (const bool muted : {true, false}) {
    std::unique_ptr<QLabel> label(section_label("Wallpapers", p, muted));
    EXPECT_EQ(label->font().pixelSize(), 12);
    EXPECT_EQ(label->font().weight(), QFont::Medium);
    EXPECT_EQ(label->palette().color(QPalette::WindowText),
              p.qcolor(muted ? theme::Palette::kMutedText : theme::Palette::kText));
  }
}

}  // namespace
}  // namespace marvokel::background_controls
