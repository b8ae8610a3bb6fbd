#include "daemon/DesktopWallpaperModule.h"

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

TEST_F(DesktopWallpaperTest, AnsweringFromTheSettingsFileOrFromThePicture) {
  const std::string png = file("wall.png");  // never read: any content does
  const std::string heicUpper = file("dyn.HEIC", "not an image");
  const std::string folder = dir.filePath("rotating").toStdString();
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
  const std::string missing = dir.filePath("gone.jpg").toStdString();

  auto sources = [](std::optional<std::string> path, std::optional<QImage> picture) {
    return DesktopWallpaperSources{[path] { return path; }, [picture] { return picture; }, [] { return 13; }};
  };
  EXPECT_EQ(get(sources(png, solid(Qt::red))), (Json{{"id", "g"}, {"success", true},
                                                     {"result", {{"type", "path"}, {"value", png}}}}));

  // Not a usable file: the picture on screen is sent instead.
  for (const std::string& path : {heicUpper, folder, missing, std::string()}) {
    const Json answer = get(sources(path.empty() ? std::nullopt : std::optional(path), solid(QColor(0, 200, 0))));
    ASSERT_EQ(answer["result"]["type"], "data") << path;
    const QImage image = decodeDataUrl(answer);
    ASSERT_EQ(image.size(), QSize(64, 48)) << path;
    const QColor centre = image.pixelColor(32, 24);
    EXPECT_LT(std::abs(centre.green() - 200) + centre.red() + centre.blue(), 12) << path;
  }

  EXPECT_EQ(get(sources(std::nullopt, std::nullopt)),
            (Json{{"id", "g"}, {"success", false},
                  {"error", {{"code", "WALLPAPER_UNAVAILABLE"}, {"message", "Could not get desktop wallpaper"}}}}));
}

TEST_F(DesktopWallpaperTest, AStillWallpaperWithTheHeicSuffixIsReadUnlessAMovieSitsBesideIt) {
  QImage blue = solid(Qt::blue);
  const std::string still = dir.filePath("still.Heic").toStdString();
  ASSERT_TRUE(blue.save(QString::fromStdString(still), "PNG"));
  DesktopWallpaperSources sources{[still] { return std::optional(still); }, [] { return std::optional(solid(Qt::red)); },
                                  [] { return 13; }};
  QImage fromFile = decodeDataUrl(get(sources));
  ASSERT_FALSE(fromFile.isNull());
  EXPECT_GT(fromFile.pixelColor(32, 24).blue(), 240);

  // The companion movie is found after symbolic links are resolved.
  const std::string link = dir.filePath("linked.heic").toStdString();
  ASSERT_TRUE(QFile::link(QString::fromStdString(still), QString::fromStdString(link)));
  file("still.mov");
  DesktopWallpaperSources viaLink{[link] { return std::optional(link); },
                                  [] { return std::optional(solid(Qt::red)); }, [] { return 13; }};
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
