#include "daemon/desktop/DesktopWallpaperModule.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "support/RecordingLineWriter.h"
#include "support/TestDesktop.h"

namespace marvokel::daemon {
namespace {

using json::Json;

TEST(DynamicWallpaperIndexTest, PicksThePictureOfTheHour) {
  struct Case {
    int count, hour, index;
  };
  const Case cases[] = {{16, 13, 8}, {16, 0, 0}, {16, 23, 15}, {24, 23, 23}, {2, 11, 0}, {2, 12, 1},
                        {5, 23, 4},  {1, 13, 0}, {0, 13, 0},   {48, 23, 46}};
  for (const Case& c : cases) {
    EXPECT_EQ(dynamicWallpaperIndex(c.count, c.hour), c.index) << c.count << " pictures at " << c.hour;
  }
}

QImage solid(QColor colour) {
  QImage image(64, 48, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

QImage decodeDataUrl(const Json& answer) {
  const std::string value = answer["result"]["value"].get<std::string>();
  const std::string prefix = "data:image/jpeg;base64,";
  if (!value.starts_with(prefix)) return {};
  const auto bytes = QByteArray::fromBase64(QByteArray::fromStdString(value.substr(prefix.size())),
                                            QByteArray::AbortOnBase64DecodingErrors);
  return QImage::fromData(bytes, "JPEG");
}

class DesktopWallpaperTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::ensureApplication(); }

  Json get(DesktopWallpaperSources sources) {
    test::RecordingLineWriter out;
    DesktopWallpaperModule module(out, std::move(sources));
    module.handle("get", std::nullopt, "g");
    return out.single();
  }

  std::string file(const QString& name, const QByteArray& bytes = "x") {
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return f.fileName().toStdString();
  }

  QTemporaryDir dir;
};

// A photograph as a file: ImageMagick's built-in picture, resized.
std::string photo(const QString& path, const char* size = "640x480!") {
  const auto made = test::runProgram({"convert", "logo:", "-resize", size, path.toStdString()});
  EXPECT_EQ(made.code, 0) << made.errors;
  return path.toStdString();
}

DesktopWallpaperSources sourcesFor(std::optional<std::string> path, std::optional<QImage> picture) {
  return DesktopWallpaperSources{[path] { return path; }, [picture] { return picture; }, [] { return 13; },
                                 [] { return std::time(nullptr); }, [] { return std::optional(QSize(320, 180)); }};
}

// The green the desktop shows in these tests, when the answer is a picture of it.
::testing::AssertionResult showsTheDesktop(const Json& answer) {
  if (answer["result"]["type"] != "data") return ::testing::AssertionFailure() << answer.dump().substr(0, 200);
  const QImage image = decodeDataUrl(answer);
  const QColor centre = image.pixelColor(image.width() / 2, image.height() / 2);
  if (image.size() != QSize(64, 48) || std::abs(centre.green() - 200) + centre.red() + centre.blue() >= 12)
    return ::testing::AssertionFailure() << "not the desktop's picture: " << centre.name().toStdString();
  return ::testing::AssertionSuccess();
}

TEST_F(DesktopWallpaperTest, AnsweringFromTheSettingsFileOrFromThePicture) {
  const std::string png = photo(dir.filePath("wall.png"));
  const std::string webp = photo(dir.filePath("wall.webp"));
  const std::string heicUpper = file("dyn.HEIC", "not an image");
  const std::string folder = dir.filePath("rotating").toStdString();
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
  const std::string missing = dir.filePath("gone.jpg").toStdString();
  // Named like a picture, but nothing that decodes.
  const std::string notAPicture = file("wall.jpg", "x");
  const std::string list = file("backgrounds.xml", "<?xml version=\"1.0\"?><wallpapers><wallpaper>"
                                                  "<filename>/nowhere.png</filename></wallpaper></wallpapers>");

  for (const std::string& path : {png, webp}) {
    EXPECT_EQ(get(sourcesFor(path, solid(Qt::red))),
              (Json{{"id", "g"}, {"success", true}, {"result", {{"type", "path"}, {"value", path}}}}));
  }

  // Not a usable file: the picture on screen is sent instead.
  for (const std::string& path : {heicUpper, folder, missing, notAPicture, list, std::string()}) {
    EXPECT_TRUE(showsTheDesktop(get(sourcesFor(path.empty() ? std::nullopt : std::optional(path), solid(QColor(0, 200, 0))))))
        << path;
  }

  EXPECT_EQ(get(sourcesFor(std::nullopt, std::nullopt)),
            (Json{{"id", "g"}, {"success", false},
                  {"error", {{"code", "WALLPAPER_UNAVAILABLE"}, {"message", "Could not get desktop wallpaper"}}}}));
}

// The slideshow Debian's desktop-base names, pointing at real files.
QByteArray slideshow(const std::string& first, const std::string& second) {
  return QByteArray::fromStdString(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<background>\n  <starttime>\n    <year>2009</year>\n"
      "    <month>08</month>\n    <day>04</day>\n    <hour>00</hour>\n    <minute>00</minute>\n"
      "    <second>00</second>\n  </starttime>\n  <static>\n    <duration>8640000.0</duration>\n    <file>\n"
      "      <size width=\"1920\" height=\"1080\">" + first + "</size>\n    </file>\n  </static>\n"
      "  <transition type=\"overlay\">\n    <duration>5.0</duration>\n    <from>" + first + "</from>\n"
      "    <to>" + second + "</to>\n  </transition>\n</background>\n");
}

TEST_F(DesktopWallpaperTest, ASlideshowAnswersThePictureItShowsNow) {
  const std::string picture = photo(dir.filePath("1920x1080.jpg"));
  const std::string xml = file("desktop-background.xml", slideshow(picture, picture));
  EXPECT_EQ(get(sourcesFor(xml, solid(Qt::red))),
            (Json{{"id", "g"}, {"success", true}, {"result", {{"type", "path"}, {"value", picture}}}}));

  // A drawing, as desktop-base's themes have them: sent as a picture at the display's size.
  const std::string svg = file("1920x1080.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1920\" "
                                                "height=\"1080\" viewBox=\"0 0 1920 1080\"><rect width=\"1920\" "
                                                "height=\"1080\" fill=\"#2050d0\"/><circle cx=\"960\" cy=\"540\" "
                                                "r=\"300\" fill=\"#f0c020\"/></svg>");
  const Json drawn = get(sourcesFor(file("drawing.xml", slideshow(svg, svg)), solid(Qt::red)));
  ASSERT_EQ(drawn["result"]["type"], "data") << drawn.dump().substr(0, 200);
  const QImage image = decodeDataUrl(drawn);
  ASSERT_EQ(image.size(), QSize(320, 180));
  const QColor corner = image.pixelColor(10, 10), middle = image.pixelColor(160, 90);
  EXPECT_GT(corner.blue(), corner.red() + 100) << corner.name().toStdString();
  EXPECT_GT(middle.red(), middle.blue() + 100) << middle.name().toStdString();

  // Pictures that are gone or do not decode leave what the desktop shows.
  for (const std::string& named : {dir.filePath("gone.jpg").toStdString(), file("broken.jpg", "x")}) {
    EXPECT_TRUE(showsTheDesktop(get(sourcesFor(file("show.xml", slideshow(named, named)), solid(QColor(0, 200, 0))))))
        << named;
  }
}

TEST_F(DesktopWallpaperTest, AStillWallpaperWithTheHeicSuffixIsReadUnlessAMovieSitsBesideIt) {
  QImage blue = solid(Qt::blue);
  const std::string still = dir.filePath("still.Heic").toStdString();
  ASSERT_TRUE(blue.save(QString::fromStdString(still), "PNG"));
  const DesktopWallpaperSources sources = sourcesFor(still, solid(Qt::red));
  QImage fromFile = decodeDataUrl(get(sources));
  ASSERT_FALSE(fromFile.isNull());
  EXPECT_GT(fromFile.pixelColor(32, 24).blue(), 240);

  // The companion movie is found after symbolic links are resolved.
  const std::string link = dir.filePath("linked.heic").toStdString();
  ASSERT_TRUE(QFile::link(QString::fromStdString(still), QString::fromStdString(link)));
  file("still.mov");
  const DesktopWallpaperSources viaLink = sourcesFor(link, solid(Qt::red));
  QImage fromScreen = decodeDataUrl(get(viaLink));
  ASSERT_FALSE(fromScreen.isNull());
  EXPECT_GT(fromScreen.pixelColor(32, 24).red(), 240);
}

// The picture a wallpaper setter leaves in the root pixmap.
std::uint32_t wallpaperPattern(int x, int y) {
  const std::uint32_t r = static_cast<std::uint32_t>(x * 255 / 1919);
  const std::uint32_t g = static_cast<std::uint32_t>(y * 255 / 1079);
  const std::uint32_t b = ((x / 160) + (y / 120)) % 2 == 0 ? 40 : 210;
  return (r << 16) | (g << 8) | b;
}

TEST_F(DesktopWallpaperTest, TheRootPixmapComesBackAsAJpegOfTheSamePicture) {
  test::RootPixmap root(wallpaperPattern);
  DesktopWallpaperSources sources = DesktopWallpaperSources::system();
  sources.pictureSettingPath = [] { return std::optional<std::string>(); };
  const Json answer = get(sources);
  ASSERT_EQ(answer["result"]["type"], "data") << answer.dump();

  const std::string value = answer["result"]["value"].get<std::string>();
  const auto jpeg = QByteArray::fromBase64(QByteArray::fromStdString(value.substr(value.find(',') + 1)),
                                           QByteArray::AbortOnBase64DecodingErrors);
  QFile out(dir.filePath("answer.jpg"));
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(jpeg);
  out.close();
  QImage expected(1920, 1080, QImage::Format_RGB32);
  for (int y = 0; y < 1080; ++y)
    for (int x = 0; x < 1920; ++x) expected.setPixel(x, y, 0xFF000000u | wallpaperPattern(x, y));
  ASSERT_TRUE(expected.save(dir.filePath("expected.png")));

  const auto result = test::runProgram({"compare", "-metric", "PSNR", dir.filePath("expected.png").toStdString(),
                                        dir.filePath("answer.jpg").toStdString(), "null:"});
  ASSERT_FALSE(result.errors.empty()) << "compare printed no metric";
  const double psnr = std::stod(result.errors);
  EXPECT_GT(psnr, 30.0) << result.errors;
}

}  // namespace
}  // namespace marvokel::daemon
