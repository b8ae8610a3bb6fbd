// Image files given on the command line reach the editor through the
// project's decoders: every format they read, the embedded colour profile
// applied, tall images kept whole, and images over the memory budget refused
// with a message while the application goes on.
#include <ImfRgbaFile.h>
#include <gtest/gtest.h>
#include <qoi.h>
#include <zlib.h>

#include <QApplication>
#include <QBuffer>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QDir>
#include <QMimeData>
#include <QUrl>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "EditorWindowFixture.h"
#include "app/editor/canvas/EditorCanvas.h"
#include "app/main/CommandLine.h"
#include "app/main/Launch.h"
#include "app/render/images/ImageFixtures.h"
#include "support/CommandOutput.h"
#include "support/ExifPhoto.h"
#include "support/FakeDBusServices.h"
#include "support/LoggedErrors.h"
#include "support/QtWait.h"
#include "support/TempTree.h"

namespace marvokel::editor {
namespace {

namespace fs = std::filesystem;
using namespace fixture;
using test::images::Bytes;
using namespace std::chrono_literals;

std::vector<EditorWindow*> editor_windows() {
  std::vector<EditorWindow*> editors;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* editor = qobject_cast<EditorWindow*>(w); editor && editor->isVisible()) editors.push_back(editor);
  return editors;
}

// The program started with `path` as its argument, as a file manager or a
// shell starts it; the editor that opens.
EditorWindow* open_from_command_line(state::AppContext& context, const fs::path& path) {
  const auto before = editor_windows();
  main::act_on_command_line(context, {"marvokel-app", path.string()});
  EditorWindow* opened = nullptr;
  test::run_until(
      [&] {
        for (EditorWindow* editor : editor_windows())
          if (std::find(before.begin(), before.end(), editor) == before.end()) opened = editor;
        return opened != nullptr;
      },
      30s);
  return opened;
}

QColor shown_pixel(const EditorWindow& editor, int x, int y) { return editor.state().image->pixelColor(x, y); }

void expect_rgb(QColor got, int r, int g, int b, int tolerance, const std::string& where) {
  EXPECT_NEAR(got.red(), r, tolerance) << where;
  EXPECT_NEAR(got.green(), g, tolerance) << where;
  EXPECT_NEAR(got.blue(), b, tolerance) << where;
}

// A PNG streamed row by row (filter none), so large images cost no memory.
Bytes streamed_png(std::uint32_t width, std::uint32_t height, std::uint8_t colour_type, int channels,
                   const std::function<void(std::uint32_t y, std::vector<std::uint8_t>& row)>& fill_row) {
  Bytes ihdr;
  for (std::uint32_t v : {width, height})
    for (int shift : {24, 16, 8, 0}) ihdr.push_back(std::uint8_t(v >> shift));
  ihdr.insert(ihdr.end(), {8, colour_type, 0, 0, 0});
  Bytes idat;
  z_stream z{};
  deflateInit(&z, Z_BEST_SPEED);
  std::vector<std::uint8_t> row(1 + std::size_t(width) * channels);
  std::vector<std::uint8_t> out(1 << 16);
  for (std::uint32_t y = 0; y < height; ++y) {
    row[0] = 0;
    fill_row(y, row);
    z.next_in = row.data();
    z.avail_in = uInt(row.size());
    const int flush = y + 1 == height ? Z_FINISH : Z_NO_FLUSH;
    int status = Z_OK;
    do {
      z.next_out = out.data();
      z.avail_out = uInt(out.size());
      status = deflate(&z, flush);
      idat.insert(idat.end(), out.data(), out.data() + (out.size() - z.avail_out));
    } while (z.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
  }
  deflateEnd(&z);
  Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  for (const Bytes& chunk : {test::images::png_chunk("IHDR", ihdr), test::images::png_chunk("IDAT", idat),
                             test::images::png_chunk("IEND", {})})
    png.insert(png.end(), chunk.begin(), chunk.end());
  return png;
}

int srgb_of_linear(double v) {
  const double e = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
  return int(std::lround(e * 255));
}

// oiiotool's reading of an EXR as straight 8-bit sRGB: colour divided by
// alpha, then encoded (written to `png` on the way).
QImage oiiotool_straight_srgb(const fs::path& exr, const fs::path& png) {
  const auto made = test::command_output("oiiotool " + exr.string() + " --unpremult --colorconvert linear sRGB -d uint8 -o " +
                                         png.string() + " 2>&1");
  EXPECT_EQ(made.status, 0) << made.out;
  return QImage(QString::fromStdString(png.string())).convertToFormat(QImage::Format_RGBA8888);
}

// The mean difference of all four straight channels, in percent of full scale.
double mean_rgba_difference_percent(const QImage& a, const QImage& b) {
  const QImage p = a.convertToFormat(QImage::Format_RGBA8888), q = b.convertToFormat(QImage::Format_RGBA8888);
  double sum = 0;
  for (int y = 0; y < p.height(); ++y)
    for (int x = 0; x < p.width() * 4; ++x) sum += std::abs(int(p.constScanLine(y)[x]) - int(q.constScanLine(y)[x]));
  return 100.0 * sum / (255.0 * 4 * p.width() * p.height());
}

struct Opening : ::testing::Test {
  void SetUp() override {
    environment();
    context.theme.init_provider();
    app::install_shell_actions(context);
  }
  void TearDown() override {
    for (EditorWindow* editor : editor_windows()) editor->close();
  }
  state::AppContext context;
  test::TempTree tree;
};

TEST_F(Opening, EveryDecodedFormatOpensWithItsPixels) {
  // Four greys side by side, stored as 16-bit linear light with its profile.
  const std::vector<std::uint8_t> greys = {0, 64, 128, 255};
  {
    Bytes ppm = test::images::ppm_bytes(4, 1, [&] {
      Bytes rgb;
      for (auto g : greys) rgb.insert(rgb.end(), {g, g, g});
      return rgb;
    }());
    test::images::write_bytes(tree / "greys.ppm", ppm);
    test::images::write_bytes(tree / "linear.icc", test::images::linear_rgb_profile());
    test::images::convert((tree / "greys.ppm").string() + " -profile " + (tree / "linear.icc").string() +
                          " -type TrueColor -depth 16 png48:" + (tree / "linear16.png").string());
  }
  // Two EXR pixels of known floats (over 1 clamps).
  {
    Imf::Rgba pixels[2] = {Imf::Rgba(0.25f, 0.5f, 1.0f, 1.0f), Imf::Rgba(2.0f, 0.0f, 0.125f, 1.0f)};
    Imf::RgbaOutputFile file((tree / "float.exr").c_str(), 2, 1, Imf::WRITE_RGBA);
    file.setFrameBuffer(pixels, 1, 2);
    file.writePixels(1);
  }
  // The RGB pattern as QOI and as uncompressed DDS.
  const Bytes pattern = test::images::rgb_pattern(5, 3);
  {
    qoi_desc desc{5, 3, 3, QOI_SRGB};
    int length = 0;
    void* encoded = qoi_encode(pattern.data(), &desc, &length);
    ASSERT_NE(encoded, nullptr);
    test::images::write_bytes(tree / "pattern.qoi",
                              Bytes(static_cast<std::uint8_t*>(encoded), static_cast<std::uint8_t*>(encoded) + length));
    std::free(encoded);
    test::images::write_bytes(tree / "pattern.ppm", test::images::ppm_bytes(5, 3, pattern));
    test::images::convert((tree / "pattern.ppm").string() + " -define dds:compression=none dds:" +
                          (tree / "pattern.dds").string());
  }

  struct Expected {
    int x, y, r, g, b;
  };
  struct Case {
    const char* file;
    int width, height;
    int tolerance;
    std::vector<Expected> pixels;
  };
  std::vector<Case> cases = {
      {"linear16.png", 4, 1, 2, {}},
      // Linear light shows sRGB-encoded.
      {"float.exr", 2, 1, 0, {{0, 0, 137, 188, 255}, {1, 0, 255, 0, 99}}},
      {"pattern.qoi", 5, 3, 0, {}},
      {"pattern.dds", 5, 3, 0, {}},
  };
  for (int i = 0; i < 4; ++i) {
    const int v = srgb_of_linear(greys[i] / 255.0);
    cases[0].pixels.push_back({i, 0, v, v, v});
  }
  for (Case* c : {&cases[2], &cases[3]})
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) {
        const std::size_t i = std::size_t(y * 5 + x) * 3;
        c->pixels.push_back({x, y, pattern[i], pattern[i + 1], pattern[i + 2]});
      }

  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    EditorWindow* editor = open_from_command_line(context, tree / c.file);
    ASSERT_TRUE(editor) << "no editor opened";
    EXPECT_EQ(editor->state().path, (tree / c.file).string());
    ASSERT_EQ(editor->state().image->size(), QSize(c.width, c.height));
    for (const Expected& e : c.pixels)
      expect_rgb(shown_pixel(*editor, e.x, e.y), e.r, e.g, e.b, c.tolerance,
                 "pixel " + std::to_string(e.x) + "," + std::to_string(e.y));
    if (c.file == std::string("linear16.png")) {
      editor->grab();
      QDir().mkpath(MARVOKEL_ARTIFACTS_DIR);
      editor->grab().save(QStringLiteral(MARVOKEL_ARTIFACTS_DIR "/editor-opened-linear16.png"));
    }
    editor->close();
  }
}

// The open file dialog, once it shows.
QFileDialog* shown_file_dialog() {
  QFileDialog* panel = nullptr;
  test::run_until([&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* p = qobject_cast<QFileDialog*>(w); p && p->isVisible()) panel = p;
    return panel != nullptr;
  });
  return panel;
}

// Saved as PNG to `file` through the title bar's save button and its file
// dialog, as a user saves; the picture written (null when nothing was).
QImage saved_through_title_bar(EditorWindow& editor, const fs::path& file) {
  auto* save = editor.findChild<QWidget*>("action-save");
  if (!save) return {};
  QTest::mouseClick(save, Qt::LeftButton, {}, save->rect().center());
  QFileDialog* panel = shown_file_dialog();
  if (!panel) return {};
  panel->selectFile(QString::fromStdString(file.string()));
  QMetaObject::invokeMethod(panel, "accept");
  if (!test::run_until([&] { return fs::exists(file) && fs::file_size(file) > 0; }, 20s)) return {};
  if (!test::run_until([&] { return !editor.state().outputs.save_in_progress; })) return {};
  return QImage(QString::fromStdString(file.string())).convertToFormat(QImage::Format_RGB32);
}

TEST_F(Opening, PhotosOpenUprightForEveryExifOrientation) {
  // One picture, not symmetric either way, as eight camera files.
  ASSERT_EQ(test::command_output("convert logo: -resize '240x160!' png24:" + (tree / "upright.png").string()).status, 0);
  const QImage upright = QImage(QString::fromStdString((tree / "upright.png").string())).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(upright.size(), QSize(240, 160));
  for (int orientation = 1; orientation <= 8; ++orientation) {
    SCOPED_TRACE("orientation " + std::to_string(orientation));
    const fs::path file = tree / ("photo-" + std::to_string(orientation) + ".jpg");
    ASSERT_TRUE(test::write_camera_photo(file, upright, orientation, orientation % 2 == 0));

    EditorWindow* editor = open_from_command_line(context, file);
    ASSERT_TRUE(editor) << "no editor opened";
    const QImage shown = editor->state().image->convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), upright.size());
    EXPECT_LT(test::mean_difference(shown, upright), 4.0);
    if (orientation == 6) {
      QDir().mkpath(MARVOKEL_ARTIFACTS_DIR);
      editor->grab().save(QStringLiteral(MARVOKEL_ARTIFACTS_DIR "/editor-opened-photo-orientation-6.png"));
      // Saved as PNG through the title bar: the file is upright too.
      const QImage file_image = saved_through_title_bar(*editor, tree / "saved.png");
      ASSERT_EQ(file_image.size(), upright.size());
      EXPECT_LT(test::mean_difference(file_image, upright), 4.0);
    }
    editor->close();
  }
}

// A photo a user gives an open editor turns upright as an opened one does:
// dropped beside the screenshot, and chosen as the background's picture.
TEST_F(Opening, PhotosAttachedOrChosenAsBackgroundAreUpright) {
  ASSERT_EQ(test::command_output("convert logo: -resize '240x160!' png24:" + (tree / "upright.png").string()).status, 0);
  const QImage upright = QImage(QString::fromStdString((tree / "upright.png").string())).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(upright.size(), QSize(240, 160));
  const fs::path photo = tree / "phone.jpg";
  ASSERT_TRUE(test::write_camera_photo(photo, upright, 6));
  // As tall as the photo stands: attached beside it, the photo keeps its size.
  QImage screenshot(300, 160, QImage::Format_RGB32);
  screenshot.fill(QColor(90, 90, 90));
  ASSERT_TRUE(screenshot.save(QString::fromStdString((tree / "screenshot.png").string())));
  EditorWindow* editor = open_from_command_line(context, tree / "screenshot.png");
  ASSERT_TRUE(editor) << "no editor opened";
  const auto widget = [&](const char* name) {
    QWidget* found = nullptr;
    test::run_until([&] {
      for (QWidget* w : editor->findChildren<QWidget*>(name))
        if (w->isVisible()) found = w;
      return found != nullptr;
    });
    return found;
  };
  const auto click = [&](const char* name) {
    QWidget* w = widget(name);
    if (w) QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    return w != nullptr;
  };

  // Dragged onto the left of the canvas area and dropped there.
  QWidget* area = widget("canvas-area");
  ASSERT_TRUE(area);
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(photo.string()))});
  const QPoint at(area->width() / 10, area->height() / 2);
  QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(area, &enter);
  QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(area, &move);
  QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(area, &drop);
  const auto& s = editor->state();
  ASSERT_TRUE(test::run_until([&] { return !s.layers.empty(); }, 20s));
  EXPECT_EQ(s.layers[0].natural_width, 240);
  EXPECT_EQ(s.layers[0].natural_height, 160);
  const std::string& url = s.layers[0].image_url;
  const QImage attached = QImage::fromData(QByteArray::fromBase64(QByteArray::fromStdString(url.substr(url.find(',') + 1))))
                              .convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(attached.size(), upright.size());
  EXPECT_LT(test::mean_difference(attached, upright), 4.0);
  ASSERT_TRUE(test::run_until([&] {
    return !s.stage_job_running && !editor->canvas()->state().layers.empty() && editor->canvas()->state().stage_raster;
  }, 20s));
  QApplication::processEvents();
  QDir().mkpath(MARVOKEL_ARTIFACTS_DIR);
  editor->grab().save(QStringLiteral(MARVOKEL_ARTIFACTS_DIR "/editor-attached-photo-orientation-6.png"));
  // The saved picture: the photo upright on the left, the screenshot beside it.
  const QImage saved = saved_through_title_bar(*editor, tree / "attached.png");
  saved.save(QStringLiteral(MARVOKEL_ARTIFACTS_DIR "/editor-attached-photo-saved.png"));
  ASSERT_EQ(saved.height(), 160);
  ASSERT_EQ(saved.width(), 240 + 300);
  EXPECT_LT(test::mean_difference(saved.copy(0, 0, 240, 160), upright), 4.0);

  // The background editor's image, picked in its file dialog.
  ASSERT_TRUE(click("wallpaper"));
  ASSERT_TRUE(click("wallpaper-add-background"));
  ASSERT_TRUE(click("wallpaper-editor-tab-Image"));
  ASSERT_TRUE(click("wallpaper-editor-pick-image"));
  QFileDialog* panel = shown_file_dialog();
  ASSERT_TRUE(panel);
  panel->selectFile(QString::fromStdString(photo.string()));
  QMetaObject::invokeMethod(panel, "accept");
  ASSERT_TRUE(test::run_until([&] { return s.background_form.preview != nullptr; }, 20s));
  const QImage background = s.background_form.preview->convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(background.size(), upright.size());
  EXPECT_LT(test::mean_difference(background, upright), 4.0);
  ASSERT_TRUE(widget("wallpaper-editor-pick-preview"));
  // The picture as the user sees it, once the sheet has slid in.
  QWidget* sheet = widget("wallpaper-sheet");
  ASSERT_TRUE(sheet);
  EXPECT_TRUE(test::run_until([&] { return sheet->mapTo(editor, QPoint(sheet->width(), 0)).x() <= editor->width(); }));
  editor->grab().save(QStringLiteral(MARVOKEL_ARTIFACTS_DIR "/editor-background-photo-orientation-6.png"));
}

// A photo separated for print, its press profile embedded, opens as
// ImageMagick shows it through that profile.
TEST_F(Opening, CmykPhotoOpensAsItsEmbeddedProfileShowsIt) {
  const std::string icc = "/usr/share/color/icc/ghostscript/";
  const fs::path photo = tree / "press.jpg", reference = tree / "press.png";
  test::images::convert("rose: -resize '280x184!' -profile " + icc + "srgb.icc -profile " + icc +
                        "default_cmyk.icc -quality 92 jpeg:" + photo.string());
  test::images::convert(photo.string() + " -profile " + icc + "srgb.icc -strip png24:" + reference.string());
  EditorWindow* editor = open_from_command_line(context, photo);
  ASSERT_TRUE(editor) << "no editor opened";
  const QImage shown = editor->state().image->convertToFormat(QImage::Format_RGB32);
  const QImage expected = QImage(QString::fromStdString(reference.string())).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(shown.size(), expected.size());
  // Within 1 % of full scale on average.
  EXPECT_LT(test::mean_difference(shown, expected), 2.55);
  QDir().mkpath(MARVOKEL_ARTIFACTS_DIR);
  editor->grab().save(QStringLiteral(MARVOKEL_ARTIFACTS_DIR "/editor-opened-cmyk-photo.png"));
}

// Linear ramps as a renderer writes them, colour multiplied by coverage.
TEST_F(Opening, ExrOpensInSrgbWithStraightAlpha) {
  constexpr int kWidth = 64;
  const float coverage[4] = {1.0f, 1.0f, 0.5f, 0.25f};
  std::vector<Imf::Rgba> pixels;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const float v = float(x) / (kWidth - 1), a = coverage[y];
      // Rows: a red ramp, a grey ramp, the grey ramp half covered, a cyan ramp a quarter covered.
      const float r = y == 0 || y == 1 || y == 2 ? v : 0.0f, gb = y == 0 ? 0.0f : v;
      pixels.emplace_back(r * a, gb * a, gb * a, a);
    }
  {
    Imf::RgbaOutputFile file((tree / "ramps.exr").c_str(), kWidth, 4, Imf::WRITE_RGBA);
    file.setFrameBuffer(pixels.data(), 1, kWidth);
    file.writePixels(4);
  }
  EditorWindow* editor = open_from_command_line(context, tree / "ramps.exr");
  ASSERT_TRUE(editor) << "no editor opened";
  const QImage& shown = *editor->state().image;
  ASSERT_EQ(shown.size(), QSize(kWidth, 4));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < kWidth; x += 7) {
      const float v = float(x) / (kWidth - 1);
      const int e = srgb_of_linear(v);
      const QColor c = shown.pixelColor(x, y);
      const std::string where = "pixel " + std::to_string(x) + "," + std::to_string(y);
      // Half floats keep about three decimal digits; a quarter's division magnifies that.
      const int tolerance = y == 3 ? 4 : y == 2 ? 2 : 1;
      expect_rgb(c, y == 3 ? 0 : e, y == 0 ? 0 : e, y == 0 ? 0 : e, tolerance, where);
      EXPECT_NEAR(c.alpha(), std::lround(coverage[y] * 255), 1) << where;
    }
  editor->close();

  // Against ImageMagick's own reading of the opaque rows.
  ASSERT_EQ(test::command_output("convert " + (tree / "ramps.exr").string() + " -crop " + std::to_string(kWidth) +
                                 "x2+0+0 -alpha off png24:" + (tree / "reference.png").string()).status, 0);
  const QImage reference = QImage(QString::fromStdString((tree / "reference.png").string())).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(reference.size(), QSize(kWidth, 2));
  EXPECT_LT(test::mean_difference(shown.copy(0, 0, kWidth, 2).convertToFormat(QImage::Format_RGB32), reference), 2.0);

  // Against oiiotool, which divides colour by alpha before encoding sRGB: the covered rows too.
  const QImage oiio = oiiotool_straight_srgb(tree / "ramps.exr", tree / "ramps-oiiotool.png");
  ASSERT_EQ(oiio.size(), shown.size());
  EXPECT_LT(mean_rgba_difference_percent(shown, oiio), 1.0);

  // White at alpha 92, opened and saved as PNG: white at alpha 92, not the
  // grey that colour still multiplied by alpha shows.
  {
    const float a = 92 / 255.0f;
    const std::vector<Imf::Rgba> veil(16 * 16, Imf::Rgba(a, a, a, a));
    Imf::RgbaOutputFile file((tree / "veil.exr").c_str(), 16, 16, Imf::WRITE_RGBA);
    file.setFrameBuffer(veil.data(), 1, 16);
    file.writePixels(16);
  }
  const QImage expected = oiiotool_straight_srgb(tree / "veil.exr", tree / "veil-oiiotool.png");
  ASSERT_EQ(expected.pixelColor(8, 8), QColor(255, 255, 255, 92)) << "oiiotool reads the fixture otherwise";
  EditorWindow* veiled = open_from_command_line(context, tree / "veil.exr");
  ASSERT_TRUE(veiled) << "no editor opened";
  ASSERT_FALSE(saved_through_title_bar(*veiled, tree / "veil.png").isNull()) << "nothing saved";
  const QImage saved = QImage(QString::fromStdString((tree / "veil.png").string())).convertToFormat(QImage::Format_RGBA8888);
  ASSERT_EQ(saved.size(), expected.size());
  EXPECT_LT(mean_rgba_difference_percent(saved, expected), 1.0);
  const QColor middle = saved.pixelColor(8, 8);
  EXPECT_NEAR(middle.red(), 255, 2);
  EXPECT_EQ(middle.alpha(), 92);
}

// A scroll capture's size: more rows than one image may hand to the screen.
// Decoding runs off the UI thread: a timer set when the open starts fires
// before the editor is there.
TEST_F(Opening, TallImageOpensWholeWithoutHoldingTheWindowThread) {
  constexpr std::uint32_t kWidth = 1920, kHeight = 20000;
  const auto colour_of_row = [](std::uint32_t y) {
    return std::array<std::uint8_t, 3>{std::uint8_t(y % 251), std::uint8_t(y / 251), std::uint8_t(255 - y % 199)};
  };
  test::images::write_bytes(tree / "tall.png", streamed_png(kWidth, kHeight, 2, 3, [&](std::uint32_t y, auto& row) {
                              const auto c = colour_of_row(y);
                              for (std::uint32_t x = 0; x < kWidth; ++x) std::copy(c.begin(), c.end(), row.begin() + 1 + x * 3);
                            }));
  bool turned = false;
  bool editor_before_turn = false;
  QTimer::singleShot(0, [&] {
    turned = true;
    editor_before_turn = !editor_windows().empty();
  });
  EditorWindow* editor = open_from_command_line(context, tree / "tall.png");
  ASSERT_TRUE(editor);
  EXPECT_TRUE(turned);
  EXPECT_FALSE(editor_before_turn);
  ASSERT_EQ(editor->state().image->size(), QSize(kWidth, kHeight));
  for (std::uint32_t y : {0u, 8191u, 16384u, 19999u}) {
    const auto c = colour_of_row(y);
    expect_rgb(shown_pixel(*editor, 1000, int(y)), c[0], c[1], c[2], 0, "row " + std::to_string(y));
  }
}

// A scroll capture too tall for one image on screen is drawn from tiles: page
// by page from top to bottom, every row of the stage shows the band of the
// capture it stands for, across the tile edges (rows 8192 and 16384) too.
TEST_F(Opening, TallImageIsShownFromTilesTopToBottom) {
  constexpr std::uint32_t kWidth = 1920, kHeight = 20000, kBand = 1000;
  const auto band_colour = [](std::uint32_t band) {
    return QColor(int(band * 47 % 256), int(255 - band * 12), int(band % 2 ? 40 : 220));
  };
  test::images::write_bytes(tree / "scroll.png", streamed_png(kWidth, kHeight, 2, 3, [&](std::uint32_t y, auto& row) {
                              const QColor c = band_colour(y / kBand);
                              for (std::uint32_t x = 0; x < kWidth; ++x) {
                                row[1 + x * 3] = std::uint8_t(c.red());
                                row[2 + x * 3] = std::uint8_t(c.green());
                                row[3 + x * 3] = std::uint8_t(c.blue());
                              }
                            }));
  EditorWindow* editor = open_from_command_line(context, tree / "scroll.png");
  ASSERT_TRUE(editor);
  EditorCanvas* canvas = editor->canvas();
  editor->grab();  // laid out: the fitted zoom is settled
  EXPECT_EQ(canvas->state().image_tiles.size(), 3u);
  QScrollBar* bar = canvas->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0) << "the capture fits the view: nothing to scroll";
  canvas->setFocus();

  // At the fitted zoom, then one step in: the tile edges then fall between
  // screen pixels.
  for (const char* pass : {"fitted", "zoomed in"}) {
    SCOPED_TRACE(pass);
    if (std::string_view(pass) == "zoomed in") {
      auto* in = editor->findChild<QWidget*>(QStringLiteral("zoom-in"));
      ASSERT_TRUE(in);
      const float fitted = editor->state().zoom;
      QTest::mouseClick(in, Qt::LeftButton, {}, in->rect().center());
      ASSERT_GT(editor->state().zoom, fitted);
      bar->setValue(bar->minimum());
    }
    const std::string artifact = std::string(MARVOKEL_ARTIFACTS_DIR "/editor-tall-") + (*pass == 'f' ? "" : "zoomed-");
    std::vector<bool> band_seen(kHeight / kBand, false);
    for (int page = 0;; ++page) {
      ASSERT_LT(page, 100) << "paging never reached the bottom";
      const QImage shown = canvas->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
      if (page == 0) {
        QDir().mkpath(MARVOKEL_ARTIFACTS_DIR);
        shown.save(QString::fromStdString(artifact + "top.png"));
      }
      ASSERT_TRUE(canvas->image_bounds());
      const QRectF box(canvas->viewport()->mapFrom(editor, canvas->image_bounds()->topLeft().toPoint()),
                       canvas->image_bounds()->size());
      const double zoom = editor->state().zoom;
      const int column = int(box.center().x());
      for (int y = 0; y < shown.height(); ++y) {
        const double row = (y + 0.5 - box.top()) / zoom;
        if (row < 0 || row >= kHeight) continue;
        const double into_band = std::fmod(row, kBand);
        if (into_band < 3 / zoom || into_band > kBand - 3 / zoom) continue;  // smoothed band edges
        const auto band = std::uint32_t(row / kBand);
        band_seen[band] = true;
        const QColor want = band_colour(band);
        const QColor got = shown.pixelColor(column, y);
        ASSERT_TRUE(std::abs(got.red() - want.red()) <= 2 && std::abs(got.green() - want.green()) <= 2 &&
                    std::abs(got.blue() - want.blue()) <= 2)
            << "zoom " << zoom << ", page " << page << ", view row " << y << " (image row " << row
            << "): " << got.name().toStdString() << " for " << want.name().toStdString();
      }
      if (bar->value() == bar->maximum()) {
        shown.save(QString::fromStdString(artifact + "bottom.png"));
        break;
      }
      QTest::keyClick(canvas, Qt::Key_PageDown);
    }
    EXPECT_EQ(std::count(band_seen.begin(), band_seen.end(), true), std::ptrdiff_t(band_seen.size()));
  }
}

// The header asks for 40000 × 40000 grey pixels (1.6 GB): refused before any
// pixel is read, said in a notification, and the next file opens as usual.
TEST_F(Opening, ImageOverTheMemoryBudgetIsRefusedWithAMessage) {
  test::AllowLoggedErrors expected_errors;
  test::FakeNotificationServer server;
  ASSERT_TRUE(server.registered()) << "needs the test desktop's session bus";
  test::images::write_bytes(tree / "huge.png",
                            streamed_png(40000, 40000, 0, 1, [](std::uint32_t, auto& row) {
                              std::fill(row.begin() + 1, row.end(), std::uint8_t(200));
                            }));
  main::act_on_command_line(context, {"marvokel-app", (tree / "huge.png").string()});
  const auto refused = [&] {
    for (const auto& shown : server.shown)
      if (shown.summary == "Unable to Open Screenshot" &&
          shown.body == "The image could not be loaded: Memory limit exceeded")
        return true;
    return false;
  };
  ASSERT_TRUE(test::run_until(refused, 30s));
  EXPECT_TRUE(editor_windows().empty());

  test::images::write_bytes(tree / "small.png", streamed_png(30, 20, 2, 3, [](std::uint32_t, auto& row) {
                              std::fill(row.begin() + 1, row.end(), std::uint8_t(90));
                            }));
  EditorWindow* editor = open_from_command_line(context, tree / "small.png");
  ASSERT_TRUE(editor);
  expect_rgb(shown_pixel(*editor, 5, 5), 90, 90, 90, 0, "small");
}

// A file that is neither a picture nor a movie, given on the command line:
// the notification says so, and does not call it a screenshot. A picture
// that fails to decode is still a screenshot that could not be loaded.
TEST_F(Opening, AFileThatIsNoPictureOrMovieIsSaidToBeNeither) {
  test::AllowLoggedErrors expected_errors;
  test::FakeNotificationServer server;
  ASSERT_TRUE(server.registered()) << "needs the test desktop's session bus";
  struct Case {
    const char* file;
    const char* bytes;
    const char* title;
    const char* body;
  } cases[] = {
      {"notes.txt", "shopping list", "Unable to Open File", "notes.txt is neither a picture nor a movie that Marvokel opens."},
      {"README", "plain words", "Unable to Open File", "README is neither a picture nor a movie that Marvokel opens."},
      {"broken.png", "not a png", "Unable to Open Screenshot", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::ofstream(tree / c.file) << c.bytes;
    const std::size_t before = server.shown.size();
    main::act_on_command_line(context, {"marvokel-app", (tree / c.file).string()});
    ASSERT_TRUE(test::run_until([&] { return server.shown.size() > before; }, 30s));
    const auto& shown = server.shown.back();
    EXPECT_EQ(shown.summary, c.title);
    if (c.body) {
      EXPECT_EQ(shown.body, c.body);
    }
    EXPECT_TRUE(editor_windows().empty());
  }
}

}  // namespace
}  // namespace marvokel::editor
