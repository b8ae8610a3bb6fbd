// Icons: lookups, the document cache and asset ids, painting and the loader.
#include <gtest/gtest.h>

#include <QPainter>
#include <QSvgRenderer>

#include <fstream>
#include <set>
#include <sstream>

#include "app/ui/icon/Icon.h"
#include "app/ui/icon/IconDocuments.h"
#include "app/ui/icon/IconTable.h"
#include "support/QtApp.h"
#include "support/QtWait.h"

namespace marvokel::icon {
namespace {

std::string_view path_of(std::string_view name) {
  for (const auto& entry : icon_table()) {
    if (entry.name == name) return entry.path;
  }
  return {};
}

int painted_pixels(const QImage& image) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) count += qAlpha(image.pixel(x, y)) > 0;
  }
  return count;
}

QImage render_widget(QWidget& widget) {
  QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

TEST(IconLookup, ExactThenLooseMatches) {
  struct Case {
    std::string_view name;
    std::optional<std::string_view> found;
  };
  const Case cases[] = {
      {"check", "check"},
      {"Check", "check"},
      {"check-circle", "check_circle"},
      {"chevron-down", "chevron_down"},
      {"Chevron Down", "chevron_down"},
      {"chevron_down", "chevron_down"},
      {"refresh-ccw", "refresh_ccw"},
      {"Grid3 x3", "grid3_x3"},
      {"loader", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"chévron-down", std::nullopt},  // the é is dropped, not read as e
  };
  for (const auto& c : cases) {
    auto result = lookup_path(c.name, 14);
    if (!c.found) {
      EXPECT_FALSE(result) << c.name;
      continue;
    }
    ASSERT_TRUE(result) << c.name;
    EXPECT_EQ(result->path, path_of(*c.found)) << c.name;
    EXPECT_EQ(result->size, 14) << c.name;
  }
  EXPECT_EQ(lookup_path("check", 1)->path, "M20 6 9 17l-5-5");
  EXPECT_EQ(lookup_path("x", 1)->path, "M18 6 6 18 M6 6 l 12 12");
}

TEST(IconLookup, TrayMenuIconsExist) {
  for (std::string_view name : {"rotate-ccw", "box", "monitor", "scan", "app-window", "scroll", "text-cursor", "qr-code",
                                "timer-reset", "pencil", "pin", "film", "history", "monitor-dot", "settings", "eye-off",
                                "aperture", "power"}) {
    EXPECT_TRUE(lookup_path(name, 14)) << name;
  }
}

// Every drawing parses and puts ink inside its box: a typo in a path shows here.
TEST(IconTable, EveryIconRendersInsideItsBox) {
  test::qt_app();
  std::set<std::string_view> names;
  for (const auto& entry : icon_table()) {
    EXPECT_TRUE(names.insert(entry.name).second) << entry.name;
    QSvgRenderer renderer(QByteArray::fromStdString(document_text(entry.path, 2)));
    ASSERT_TRUE(renderer.isValid()) << entry.name;
    QImage image = render_tinted(renderer, QSize(48, 48), Qt::white);
    EXPECT_GT(painted_pixels(image), 20) << entry.name;
    // Nothing touches the outermost pixel ring: strokes stay inside the box.
    int edge = 0;
    for (int i = 0; i < 48; ++i) {
      edge += qAlpha(image.pixel(i, 0)) + qAlpha(image.pixel(i, 47)) + qAlpha(image.pixel(0, i)) + qAlpha(image.pixel(47, i));
    }
    EXPECT_EQ(edge, 0) << entry.name;
  }
  EXPECT_EQ(names.size(), 104u);
}

TEST(IconDocuments, AssetIdsMatchTheReference) {
  std::ifstream file(MARVOKEL_FIXTURES_DIR "/ui/icon_asset_ids.txt");
  ASSERT_TRUE(file) << "missing fixture";
  std::string line;
  int checked = 0;
  while (std::getline(file, line)) {
    std::istringstream fields(line);
    std::string width, id, path;
    std::getline(fields, width, '\t');
    std::getline(fields, id, '\t');
    std::getline(fields, path);
    EXPECT_EQ(asset_id(path, std::stof(width)), id) << line;
    ++checked;
  }
  EXPECT_GE(checked, 5);
}

TEST(IconDocuments, TemplateAndCacheByPathAndWidth) {
  EXPECT_EQ(document_text("M5 12h14", 1.5f),
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\" viewBox=\"0 0 24 24\" fill=\"none\" "
            "stroke=\"white\" stroke-width=\"1.5\" stroke-linecap=\"round\" stroke-linejoin=\"round\">"
            "<path d=\"M5 12h14\"/></svg>");

  const std::string path = "M4 4h1 M9 9h1";  // used by no other test
  const std::size_t before = cached_document_count();
  const IconDocument& first = icon_document(path, 2);
  const IconDocument& again = icon_document(std::string(path), 2.0f);
  EXPECT_EQ(&first, &again);
  EXPECT_EQ(cached_document_count(), before + 1);
  const IconDocument& thinner = icon_document(path, 1.5f);
  EXPECT_NE(&first, &thinner);
  EXPECT_EQ(cached_document_count(), before + 2);
  EXPECT_EQ(first.asset_id, asset_id(path, 2));
  EXPECT_NE(first.asset_id, thinner.asset_id);

  // Two widgets of one icon share the document.
  test::qt_app();
  Icon a(std::string(path), 16), b(std::string(path), 24);
  EXPECT_EQ(a.document(), b.document());
  EXPECT_EQ(cached_document_count(), before + 2);

  EXPECT_EQ(play_glyph_document().asset_id, "marvokel-glyph:filled-play");
  EXPECT_NE(play_glyph_document().bytes.find("fill=\"white\""), std::string::npos);
}

TEST(IconPainting, UnknownNameKeepsItsBoxAndPaintsNothing) {
  test::qt_app();
  std::unique_ptr<Icon> unknown(icon_element("no-such-icon", 20));
  EXPECT_FALSE(unknown->has_path());
  EXPECT_EQ(unknown->minimumSize(), QSize(20, 20));
  EXPECT_EQ(unknown->maximumSize(), QSize(20, 20));
  EXPECT_EQ(painted_pixels(render_widget(*unknown)), 0);

  std::unique_ptr<Icon> known(icon_element("Check", 20));
  QPalette palette = known->palette();
  palette.setColor(QPalette::WindowText, QColor(255, 0, 0));
  known->setPalette(palette);
  QImage image = render_widget(*known);
  ASSERT_GT(painted_pixels(image), 0);
  // Tinted with the text colour: every painted pixel is pure red.
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      QRgb p = image.pixel(x, y);
      if (qAlpha(p) == 255) {
        ASSERT_EQ(p, qRgb(255, 0, 0));
      }
    }
  }
}

TEST(IconPainting, HalfATurnTurnsTheIconUpsideDown) {
  test::qt_app();
  std::unique_ptr<Icon> icon(icon_element("arrow-up", 24));
  QImage upright = render_widget(*icon);
  icon->set_rotation(0.5f);
  QImage turned = render_widget(*icon);
  QImage expected = upright.mirrored(true, true);
  int differing = 0;
  for (int y = 0; y < 24; ++y) {
    for (int x = 0; x < 24; ++x) differing += std::abs(qAlpha(turned.pixel(x, y)) - qAlpha(expected.pixel(x, y))) > 8;
  }
  EXPECT_LE(differing, 4);
  // The arrow head is at the top upright and at the bottom turned.
  EXPECT_GT(qAlpha(upright.pixel(12, 5)), 0);
  EXPECT_GT(qAlpha(turned.pixel(12, 18)), 0);
}

TEST(Loader, TurnsOncePerPeriod) {
  EXPECT_FLOAT_EQ(loader_rotation(0), 0);
  EXPECT_FLOAT_EQ(loader_rotation(250), 0.25f);
  EXPECT_FLOAT_EQ(loader_rotation(1000), 0);
  EXPECT_FLOAT_EQ(loader_rotation(2750), 0.75f);
  test::qt_app();
  Loader loader("tile-spinner", 16);
  EXPECT_EQ(loader.objectName(), "tile-spinner");
  EXPECT_EQ(loader.minimumSize(), QSize(16, 16));
  EXPECT_EQ(loader.path(), std::string(lookup_path("loader2", 16)->path));
  // It spins by itself.
  EXPECT_TRUE(test::run_until([&] { return loader.rotation() > 0; }));
}

}  // namespace
}  // namespace marvokel::icon
