#include "daemon/print/PrintModule.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>

#include "support/QtApp.h"
#include "support/QtWait.h"
#include "support/RecordingLineWriter.h"
#include "support/TempTree.h"
#include "support/TestDesktop.h"

namespace marvokel::daemon {
namespace {

using json::Json;

const QSizeF kA4(595, 842);
const QMarginsF kMargins(36, 36, 36, 36);  // printable 523 x 770

QImage solid(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::gray);
  return image;
}

TEST(PrintableImageView, ScalesDownToThePrintableWidthAndCutsStripsFromTheTop) {
  struct Case {
    const char* what;
    QSize image;
    double scale;
    int pages;
    QRectF lastPage;
  };
  const std::vector<Case> cases{
      {"narrow and short: own size, one page", {300, 400}, 1.0, 1, {0, 0, 300, 400}},
      {"exactly the printable width", {523, 770}, 1.0, 1, {0, 0, 523, 770}},
      {"twice as wide: half size", {1046, 800}, 0.5, 1, {0, 0, 523, 400}},
      {"2.5 pages tall: page 3 half high", {400, 1925}, 1.0, 3, {0, 1540, 400, 385}},
      {"a hair over one page", {400, 771}, 1.0, 2, {0, 770, 400, 1}},
  };
  for (const auto& c : cases) {
    PrintableImageView view;
    view.setImage(solid(c.image.width(), c.image.height()));
    view.configure(kA4, kMargins);
    EXPECT_DOUBLE_EQ(view.scale(), c.scale) << c.what;
    EXPECT_DOUBLE_EQ(view.pageHeight(), 770) << c.what;
    EXPECT_EQ(view.pageCount(), c.pages) << c.what;
    EXPECT_EQ(view.rectForPage(c.pages), c.lastPage) << c.what;
    EXPECT_EQ(view.rectForPage(1).top(), 0) << c.what;  // page 1 starts at the image's top
  }

  PrintableImageView empty;
  empty.configure(kA4, kMargins);
  EXPECT_EQ(empty.pageCount(), 1);
  EXPECT_EQ(empty.pageHeight(), 0);
  PrintableImageView noRoom;
  noRoom.setImage(solid(100, 5000));
  noRoom.configure(QSizeF(595, 60), kMargins);  // margins eat the whole page
  EXPECT_EQ(noRoom.pageCount(), 1);
}

// The strip image: red top half, blue bottom half, 2.5 A4 pages tall.
QImage redOverBlue() {
  QImage image(400, 1925, QImage::Format_RGB32);
  image.fill(Qt::blue);
  for (int y = 0; y < 962; ++y) {
    for (int x = 0; x < 400; ++x) image.setPixel(x, y, qRgb(255, 0, 0));
  }
  return image;
}

std::string base64Png(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toBase64().toStdString();
}

class PrintModuleTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::qt_app(); }

  // Prints to a PDF file on A4 instead of a printer; the panel "accepts" at once.
  PrintHooks pdfHooks() {
    return {
        [this] {
          auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
          printer->setOutputFormat(QPrinter::PdfFormat);
          printer->setOutputFileName(QString::fromStdString(pdf.string()));
          printer->setPageSize(QPageSize(QPageSize::A4));
          return printer;
        },
        [this](QPrinter& printer) {
          ++panels;
          linesWhenPanelOpened = out.lines().size();
          margins = printer.pageLayout().margins(QPageLayout::Point);
          return accept;
        },
    };
  }

  Json printImage(const protocol::Params& params) {
    out.clear();
    module.handle("image", params, "p");
    EXPECT_TRUE(test::run_until([&] { return !out.lines().empty(); }));
    return out.single();
  }

  test::TempTree tree;
  std::filesystem::path pdf = tree / "out.pdf";
  test::RecordingLineWriter out;
  int panels = 0;
  std::size_t linesWhenPanelOpened = 0;
  QMarginsF margins;
  bool accept = true;
  PrintModule module{out, pdfHooks()};
};

// A pixel of a PDF page rendered by pdftoppm at 10 dpi (a page is then 83 x 117 pixels).
QRgb pagePixel(const std::filesystem::path& pdf, int page, double xPoints, double yPoints) {
  const auto prefix = pdf.parent_path() / ("page" + std::to_string(page));
  const auto run = test::runProgram({"pdftoppm", "-r", "10", "-png", "-singlefile", "-f", std::to_string(page), "-l",
                                     std::to_string(page), pdf.string(), prefix.string()});
  EXPECT_EQ(run.code, 0) << run.errors;
  const QImage image(QString::fromStdString(prefix.string() + ".png"));
  EXPECT_FALSE(image.isNull());
  return image.pixel(static_cast<int>(xPoints * 10 / 72), static_cast<int>(yPoints * 10 / 72));
}

TEST_F(PrintModuleTest, AnswersBeforeThePanelAndPrintsTheTopStripOnPageOne) {
  EXPECT_EQ(printImage({{"imageBase64", Json(base64Png(redOverBlue()))}}),
            (Json{{"id", "p"}, {"success", true}, {"result", {{"success", true}}}}));
  ASSERT_EQ(panels, 1);
  EXPECT_EQ(linesWhenPanelOpened, 1u);  // the answer was out before the panel opened
  EXPECT_EQ(margins, QMarginsF(36, 36, 36, 36));

  const auto info = test::runProgram({"pdfinfo", pdf.string()});
  ASSERT_EQ(info.code, 0) << info.errors;
  EXPECT_NE(info.output.find("Pages:           3"), std::string::npos) << info.output;

  // Centred: the 400-point strip spans x 97.5..497.5; each page starts at the top margin.
  const auto colour = [](QRgb rgb) { return qRed(rgb) > 200 && qBlue(rgb) < 60 ? 'R' : qBlue(rgb) > 200 && qRed(rgb) < 60 ? 'B' : qGray(rgb) > 240 ? 'W' : '?'; };
  EXPECT_EQ(colour(pagePixel(pdf, 1, 297, 60)), 'R');   // the image's top
  EXPECT_EQ(colour(pagePixel(pdf, 1, 297, 790)), 'R');
  EXPECT_EQ(colour(pagePixel(pdf, 1, 60, 400)), 'W');   // left of the centred strip
  EXPECT_EQ(colour(pagePixel(pdf, 2, 297, 100)), 'R');  // 770..962 of the image still red
  EXPECT_EQ(colour(pagePixel(pdf, 2, 297, 600)), 'B');
  EXPECT_EQ(colour(pagePixel(pdf, 3, 297, 200)), 'B');  // the bottom, half a page
  EXPECT_EQ(colour(pagePixel(pdf, 3, 297, 600)), 'W');
}

TEST_F(PrintModuleTest, CancellingThePanelPrintsNothingAfterTheAnswer) {
  accept = false;
  EXPECT_EQ(printImage({{"imageBase64", Json(base64Png(solid(50, 50)))}}),
            (Json{{"id", "p"}, {"success", true}, {"result", {{"success", true}}}}));
  EXPECT_EQ(panels, 1);
  EXPECT_FALSE(std::filesystem::exists(pdf));
  EXPECT_EQ(out.lines().size(), 1u);
}

TEST_F(PrintModuleTest, ParameterAndImageErrors) {
  const std::string png = base64Png(solid(20, 20));
  const auto error = [](const char* code, const char* message) {
    return Json{{"id", "p"}, {"success", false}, {"error", {{"code", code}, {"message", message}}}};
  };
  const Json missing = error("INVALID_PARAMS", "Missing imageBase64 parameter");
  const Json invalid = error("INVALID_IMAGE", "Failed to decode image data");
  struct Case {
    const char* what;
    std::optional<protocol::Params> params;
    Json answer;
  };
  const std::vector<Case> cases{
      {"no parameters", std::nullopt, missing},
      {"not a string", protocol::Params{{"imageBase64", Json(7)}}, missing},
      {"a line break inside", protocol::Params{{"imageBase64", Json(png.substr(0, 16) + "\n" + png.substr(16))}}, invalid},
      {"a data URL", protocol::Params{{"imageBase64", Json("data:image/png;base64," + png)}}, invalid},
      {"outside the alphabet", protocol::Params{{"imageBase64", Json(png + "*")}}, invalid},
      {"Base64 of text", protocol::Params{{"imageBase64", Json("aGVsbG8gd29ybGQ=")}}, invalid},
      {"empty", protocol::Params{{"imageBase64", Json("")}}, invalid},
  };
  for (const auto& c : cases) {
    out.clear();
    module.handle("image", c.params, "p");
    EXPECT_EQ(out.single(), c.answer) << c.what;  // answered in the request's own turn
  }
  // None of them queued a panel: the next good request's panel is the first.
  EXPECT_EQ(printImage({{"imageBase64", Json(png)}})["success"], true);
  EXPECT_EQ(panels, 1);
}

}  // namespace
}  // namespace marvokel::daemon
