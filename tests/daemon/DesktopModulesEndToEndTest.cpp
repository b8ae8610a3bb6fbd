// The desktop modules as the app reaches them: through the built daemon's stdin and stdout.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>


#include "common/json/Json.h"
#include "support/DaemonProcess.h"
#include "support/GnomeSettings.h"
#include "support/ScopedEnv.h"
#include "support/TestDesktop.h"

namespace marvokel::test {
namespace {

using json::Json;

std::string request(const std::string& id, const std::string& module, const std::string& method) {
  return Json{{"id", id}, {"module", module}, {"method", method}}.dump() + "\n";
}

TEST(DesktopModulesEndToEnd, WindowListAndDesktopCoversThroughTheDaemon) {
  ensureApplication();
  TestWindows host({"180x120+600+300:Listed:AA5500"});
  DaemonProcess daemon;
  daemon.expectReady();

  daemon.write(request("l", "window-selector", "list"));
  const Json list = daemon.readJson();
  ASSERT_EQ(list["success"], true) << list.dump();
  bool found = false;
  for (const Json& w : list["result"]["windows"]) {
    EXPECT_NE(w["ownerPid"], daemon.pid());
    if (w["windowId"] == host.ids()[0]) {
      found = true;
      EXPECT_EQ(w["title"], "Listed");
      EXPECT_EQ(w["ownerPid"], host.pid());
    }
  }
  EXPECT_TRUE(found) << list.dump();

  daemon.write(request("h", "desktop-helper", "hide"));
  EXPECT_EQ(daemon.readJson(), (Json{{"id", "h"}, {"success", true}, {"result", {{"hidden", true}}}}));
  // The daemon's cover is a window of its own process: its own list leaves it out.
  daemon.write(request("l2", "window-selector", "list"));
  for (const Json& w : daemon.readJson()["result"]["windows"]) EXPECT_NE(w["ownerPid"], daemon.pid());
  daemon.write(request("s", "desktop-helper", "show"));
  EXPECT_EQ(daemon.readJson(), (Json{{"id", "s"}, {"success", true}, {"result", {{"hidden", false}}}}));

  daemon.write(request("w", "desktop-wallpaper", "fetch"));
  EXPECT_EQ(daemon.readJson()["error"], (Json{{"code", "METHOD_NOT_FOUND"}, {"message", "Unknown method: fetch"}}));
}

bool writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return QDir().mkpath(QFileInfo(path).path()) && f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

std::string desktopBackgroundXml(const std::string& picture) {
  return "<?xml version=\"1.0\"?>\n<background>\n  <starttime><year>2009</year><month>08</month><day>04</day>"
         "<hour>00</hour><minute>00</minute><second>00</second></starttime>\n  <static><duration>8640000.0</duration>"
         "<file><size width=\"1920\" height=\"1080\">" + picture + "</size></file></static>\n</background>\n";
}

json::Json getWallpaper() {
  DaemonProcess daemon;
  daemon.expectReady();
  daemon.write(request("w", "desktop-wallpaper", "get"));
  return daemon.readJson();
}

TEST(DesktopModulesEndToEnd, TheGnomeSlideshowSettingNamesThePictureOnlyInAGnomeSession) {
  ensureApplication();
  QTemporaryDir pictures;
  const std::string photo = pictures.filePath("1920x1080.jpg").toStdString();
  const auto made = runProgram({"convert", "logo:", "-resize", "1920x1080!", photo});
  ASSERT_EQ(made.code, 0) << made.errors;
  const QString xml = pictures.filePath("desktop-background.xml");
  ASSERT_TRUE(writeFile(xml, QByteArray::fromStdString(desktopBackgroundXml(photo))));
  GnomeSettings settings("file://" + xml.toStdString());
  // The root window shows a picture of its own, as on a desktop where the setting is stale.
  const RootPixmap root([](int, int) { return 0x1e9e5au; });

  {
    ScopedEnv gnome("XDG_CURRENT_DESKTOP", "GNOME");
    EXPECT_EQ(getWallpaper(), (Json{{"id", "w"}, {"success", true}, {"result", {{"type", "path"}, {"value", photo}}}}));
  }
  // Under openbox the same setting is there, but the root window is what shows.
  ScopedEnv openbox("XDG_CURRENT_DESKTOP", "openbox");
  const Json answer = getWallpaper();
  ASSERT_EQ(answer["result"]["type"], "data") << answer.dump().substr(0, 200);
  const std::string value = answer["result"]["value"].get<std::string>();
  const QImage shown = QImage::fromData(
      QByteArray::fromBase64(QByteArray::fromStdString(value.substr(value.find(',') + 1))), "JPEG");
  ASSERT_FALSE(shown.isNull());
  const QColor centre = shown.pixelColor(shown.width() / 2, shown.height() / 2);
  EXPECT_LE(std::abs(centre.red() - 0x1e) + std::abs(centre.green() - 0x9e) + std::abs(centre.blue() - 0x5a), 16)
      << centre.name().toStdString();
}

TEST(DesktopModulesEndToEnd, OutsideGnomeTheWallpaperIsTheRootWindowHoweverItWasSet) {
  ensureApplication();
  QTemporaryDir folder;
  for (const auto setter : {Wallpaper::Setter::colour, Wallpaper::Setter::rootPicture, Wallpaper::Setter::publishedPicture}) {
    SCOPED_TRACE(Wallpaper::name(setter));
    const Wallpaper wallpaper(setter, folder.path().toStdString());
    const Json answer = getWallpaper();
    ASSERT_EQ(answer["success"], true) << answer.dump();
    ASSERT_EQ(answer["result"]["type"], "data") << answer.dump().substr(0, 200);
    const std::string value = answer["result"]["value"].get<std::string>();
    const QImage shown = QImage::fromData(
        QByteArray::fromBase64(QByteArray::fromStdString(value.substr(value.find(',') + 1))), "JPEG");
    ASSERT_FALSE(shown.isNull());
    // The colour, or the picture's top-left corner; the picture turns to #2e6f8e at the far corner.
    const auto near = [](QColor c, std::uint32_t rgb) {
      return std::abs(c.red() - int(rgb >> 16)) + std::abs(c.green() - int(rgb >> 8 & 0xff)) +
                 std::abs(c.blue() - int(rgb & 0xff)) <= 24;
    };
    const QColor first = shown.pixelColor(2, 2), last = shown.pixelColor(shown.width() - 3, shown.height() - 3);
    EXPECT_TRUE(near(first, Wallpaper::kColour)) << first.name().toStdString();
    EXPECT_TRUE(near(last, setter == Wallpaper::Setter::colour ? Wallpaper::kColour : 0x2e6f8eu)) << last.name().toStdString();
  }
}

}  // namespace
}  // namespace marvokel::test
