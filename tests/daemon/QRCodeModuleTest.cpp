#include "daemon/recognition/QRCodeModule.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTransform>

#include <functional>

#define ZX_USE_UTF8 1
#include <BitMatrix.h>
#include <MultiFormatWriter.h>

#include "daemon/platform/ZXingBarcodeDetector.h"
#include "support/QtApp.h"
#include "support/QtWait.h"
#include "support/RecordingLineWriter.h"
#include "support/TempTree.h"
#include "support/TestDesktop.h"

namespace marvokel::daemon {
namespace {

using json::Json;

TEST(QRPayloadChoice, FirstQRCodeWithAPayloadOtherCodesSkipped) {
  using S = BarcodeSymbology;
  struct Case {
    const char* what;
    std::vector<BarcodeObservation> observations;
    std::string payload;
  };
  const std::vector<Case> cases{
      {"nothing found", {}, ""},
      {"only a product barcode", {{S::other, "4006381333931"}}, ""},
      {"barcode listed before the QR code", {{S::other, "4006381333931"}, {S::qr, "https://example.org"}},
       "https://example.org"},
      {"first of two QR codes", {{S::qr, "first"}, {S::qr, "second"}}, "first"},
      {"QR code without text skipped", {{S::qr, std::nullopt}, {S::qr, "text"}}, "text"},
      {"blanks kept", {{S::qr, "  padded \n"}}, "  padded \n"},
      {"an empty payload is a payload", {{S::qr, ""}, {S::qr, "later"}}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(pickQRPayload(c.observations), c.payload) << c.what;
}

class QRCodeModuleTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::qt_app(); }

  Json detect(const std::filesystem::path& file) {
    out.clear();
    module.handle("detect", protocol::Params{{"imagePath", Json(file.string())}}, "q");
    EXPECT_TRUE(test::run_until([&] { return !out.lines().empty(); }));
    return out.single();
  }
  static Json payload(const std::string& text) {
    return Json{{"id", "q"}, {"success", true}, {"result", {{"payload", text}}}};
  }

  // A QR code PNG made by qrencode.
  std::filesystem::path qrencode(const std::string& text, const std::string& name) {
    const auto file = tree / name;
    const auto made = test::runProgram({"qrencode", "-s", "8", "-m", "4", "-o", file.string(), text});
    EXPECT_EQ(made.code, 0) << made.errors;
    return file;
  }

  // The code qrencode makes of `text` with `options`, as a picture.
  QImage encoded(const std::string& text, const std::vector<std::string>& options) {
    const auto file = tree / "encoded.png";
    std::vector<std::string> argv{"qrencode", "-s", "8", "-o", file.string()};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(text);
    const auto made = test::runProgram(argv);
    EXPECT_EQ(made.code, 0) << made.errors;
    return QImage(QString::fromStdString(file.string())).convertToFormat(QImage::Format_RGB32);
  }

  test::TempTree tree;
  test::RecordingLineWriter out;
  QRCodeModule module{out, std::make_shared<backends::ZXingBarcodeDetector>()};
};

TEST_F(QRCodeModuleTest, ReadsTheURLOfAQRCodeAsZbarDoes) {
  const std::string url = "https://marvokel.example/capture?id=42&mode=qr";
  const auto file = qrencode(url, "url.png");
  const auto zbar = test::runProgram({"zbarimg", "--raw", "-q", file.string()});
  ASSERT_EQ(zbar.code, 0) << zbar.errors;
  EXPECT_EQ(zbar.output, url + "\n");  // the outside reference agrees on the fixture
  EXPECT_EQ(detect(file), payload(url));
}

// `code` turned by `degrees` about its centre on a white page with room for the corners.
QImage turned(const QImage& code, double degrees) {
  const QImage rotated = code.transformed(QTransform().rotate(degrees), Qt::SmoothTransformation);
  QImage page(rotated.width() + 80, rotated.height() + 80, QImage::Format_RGB32);
  page.fill(Qt::white);
  // The corners the turn brought in are transparent: the page shows there.
  QPainter(&page).drawImage(40, 40, rotated);
  return page;
}

// Light modules on a dark ground, the quiet zone dark too.
QImage inverted(QImage code) {
  code.invertPixels();
  return code;
}

// A brand's badge over the middle fifth of the code, as printed menus and posters have one.
QImage with_logo(QImage code) {
  QPainter painter(&code);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF badge(code.width() * 0.4, code.height() * 0.4, code.width() * 0.2, code.height() * 0.2);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0xe0, 0x40, 0x30));
  painter.drawRoundedRect(badge, 8, 8);
  painter.setPen(Qt::white);
  painter.drawText(badge, Qt::AlignCenter, "M");
  return code;
}

// A Data Matrix code: a matrix code that is no QR code.
QImage data_matrix(const std::string& text) {
  const auto modules = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::DataMatrix).setMargin(4).encode(text, 200, 200);
  QImage image(modules.width(), modules.height(), QImage::Format_RGB32);
  for (int y = 0; y < modules.height(); ++y)
    for (int x = 0; x < modules.width(); ++x) image.setPixel(x, y, modules.get(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
  return image;
}

TEST_F(QRCodeModuleTest, ReadsEveryKindOfQRCodeToItsExactText) {
  const std::string micro = "MICRO42";
  const std::string utf8 = "Grüße aus Köln – 東京 ✓";
  struct Case {
    const char* what;
    std::function<QImage()> picture;
    std::string payload;
  };
  const std::vector<Case> cases{
      {"a QR code", [&] { return encoded("https://marvokel.example/a?b=c", {"-m", "4"}); }, "https://marvokel.example/a?b=c"},
      {"a Micro QR code", [&] { return encoded(micro, {"-M", "-m", "2"}); }, micro},
      {"the smallest Micro QR code, digits", [&] { return encoded("12345", {"-M", "-v", "1", "-m", "2"}); }, "12345"},
      {"a Micro QR code with a wide margin", [&] { return encoded(micro, {"-M", "-m", "10"}); }, micro},
      {"a light Micro QR code on a dark ground", [&] { return inverted(encoded(micro, {"-M", "-m", "2"})); }, micro},
      {"a QR code turned 30 degrees", [&] { return turned(encoded("turned", {"-m", "4"}), 30); }, "turned"},
      {"a Micro QR code turned a quarter", [&] { return turned(encoded(micro, {"-M", "-m", "2"}), 90); }, micro},
      {"a Micro QR code turned 30 degrees", [&] { return turned(encoded(micro, {"-M", "-m", "2"}), 30); }, micro},
      {"a logo over the middle of a code of high error correction",
       [&] { return with_logo(encoded("https://marvokel.example/menu", {"-l", "H", "-m", "4"})); },
       "https://marvokel.example/menu"},
      {"UTF-8 text", [&] { return encoded(utf8, {"-m", "4"}); }, utf8},
      {"a Data Matrix code is no QR code", [] { return data_matrix("DATAMATRIX-7"); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QImage picture = c.picture();
    ASSERT_FALSE(picture.isNull());
    const auto file = tree / "code.png";
    ASSERT_TRUE(picture.save(QString::fromStdString(file.string())));
    EXPECT_EQ(detect(file), payload(c.payload));
  }
  // The Data Matrix code was there to be read: the detector saw its text and called it no QR code.
  const auto seen = backends::ZXingBarcodeDetector().detect(data_matrix("DATAMATRIX-7"));
  ASSERT_TRUE(seen.has_value()) << seen.error();
  ASSERT_FALSE(seen->empty());
  EXPECT_EQ(seen->front().symbology, BarcodeSymbology::other);
  EXPECT_EQ(seen->front().payload, "DATAMATRIX-7");
}

TEST_F(QRCodeModuleTest, SkipsAProductBarcodeBesideTheQRCode) {
  const auto qrFile = qrencode("pick me", "qr.png");
  const QImage qr(QString::fromStdString(qrFile.string()));
  ASSERT_FALSE(qr.isNull());
  const auto bars = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::Code128).setMargin(10).encode("CODE128-4711", 400, 120);

  // The barcode on the left, where a detector meets it first.
  QImage both(400 + 40 + qr.width(), std::max(qr.height(), 120), QImage::Format_RGB32);
  both.fill(Qt::white);
  for (int y = 0; y < bars.height(); ++y) {
    for (int x = 0; x < bars.width(); ++x) {
      if (bars.get(x, y)) both.setPixel(x, y + 20, qRgb(0, 0, 0));
    }
  }
  QPainter(&both).drawImage(440, 0, qr);
  const auto file = tree / "both.png";
  ASSERT_TRUE(both.save(QString::fromStdString(file.string())));
  // Both codes are readable: the barcode really is there to be skipped.
  const auto zbar = test::runProgram({"zbarimg", "--raw", "-q", file.string()});
  EXPECT_NE(zbar.output.find("CODE128-4711"), std::string::npos) << zbar.output;
  EXPECT_EQ(detect(file), payload("pick me"));
}

TEST_F(QRCodeModuleTest, NoCodeGivesAnEmptyPayloadAndBlanksAroundAPayloadStay) {
  QImage plain(300, 200, QImage::Format_RGB32);
  plain.fill(Qt::white);
  const auto blank = tree / "plain.png";
  ASSERT_TRUE(plain.save(QString::fromStdString(blank.string())));
  EXPECT_EQ(detect(blank), payload(""));
  EXPECT_EQ(detect(qrencode("  spaced out  ", "spaced.png")), payload("  spaced out  "));
}

TEST_F(QRCodeModuleTest, ReadsALightCodeOnADarkGround) {
  // As a dark page shows one: light modules on a dark ground, the quiet zone dark too.
  QImage code(QString::fromStdString(qrencode("https://marvokel.example/dark", "light.png").string()));
  ASSERT_FALSE(code.isNull());
  code = code.convertToFormat(QImage::Format_RGB32);
  code.invertPixels();
  QImage page(code.width() + 120, code.height() + 80, QImage::Format_RGB32);
  page.fill(QColor(0x1e, 0x1e, 0x24));
  QPainter painter(&page);
  painter.drawImage(60, 40, code);
  painter.setPen(QColor(0xd0, 0xd0, 0xd8));
  painter.drawText(10, 20, "Scan to open");
  painter.end();
  const auto file = tree / "dark.png";
  ASSERT_TRUE(page.save(QString::fromStdString(file.string())));
  EXPECT_EQ(detect(file), payload("https://marvokel.example/dark"));
  // Blanks around a payload stay, in the second pass too.
  QImage spaced = QImage(QString::fromStdString(qrencode("  spaced  ", "spaced-light.png").string()))
                      .convertToFormat(QImage::Format_RGB32);
  spaced.invertPixels();
  ASSERT_TRUE(spaced.save(QString::fromStdString((tree / "spaced-dark.png").string())));
  EXPECT_EQ(detect(tree / "spaced-dark.png"), payload("  spaced  "));
}

TEST_F(QRCodeModuleTest, ReadsOnlyTheFirstImageOfAMultiPageFile) {
  const auto first = qrencode("page one", "one.png");
  const auto second = qrencode("page two", "two.png");
  const auto tiff = tree / "pages.tif";
  const auto made = test::runProgram({"convert", first.string(), second.string(), tiff.string()});
  ASSERT_EQ(made.code, 0) << made.errors;
  const auto pages = test::runProgram({"identify", tiff.string()});
  ASSERT_EQ(std::count(pages.output.begin(), pages.output.end(), '\n'), 2) << pages.output;
  EXPECT_EQ(detect(tiff), payload("page one"));
}

TEST_F(QRCodeModuleTest, RequestAndFileErrorsCarryTheQRCode) {
  tree.add({"text.png"});
  const auto error = [](const char* code, const std::string& message) {
    return Json{{"id", "q"}, {"success", false}, {"error", {{"code", code}, {"message", message}}}};
  };
  out.clear();
  module.handle("detect", protocol::Params{{"imagePath", Json::array()}}, "q");
  EXPECT_EQ(out.single(), error("INVALID_PARAMS", "Missing imagePath parameter"));
  EXPECT_EQ(detect(tree / "nope.png"), error("FILE_NOT_FOUND", "Image file not found: " + (tree / "nope.png").string()));
  EXPECT_EQ(detect(tree / "text.png"), error("QR_DETECTION_FAILED", "Failed to decode image"));
}

}  // namespace
}  // namespace marvokel::daemon
