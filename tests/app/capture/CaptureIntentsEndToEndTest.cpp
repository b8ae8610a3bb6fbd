// Capture intents as a user drives them: the built marvokel-app (with its
// marvokel-daemon) on the test desktop, default settings (the screen freezes
// before every selection), an intent handed over by a second launch, and the
// selection dragged with xdotool over the frozen screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>

#include <fmt/format.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "app/capture/AppDesktop.h"
#include "app/main/AppProgram.h"
#include "common/json/Json.h"
#include "common/os/ScopedUmask.h"
#include "platform/Displays.h"
#include "platform/ScreenGrab.h"
#include "platform/Windows.h"
#include "support/FakeDBusServices.h"
#include "support/TestDesktop.h"
#include "support/TextPicture.h"

namespace marvokel::test {
namespace {

namespace fs = std::filesystem;

// A picture shown in a window of its own (ImageMagick's display), as a user
// would have some document on screen.
class ShownImage {
 public:
  ShownImage(const fs::path& image, const std::string& title, int x, int y)
      : program_({find_on_path("display"), "-title", title, "-geometry", "+" + std::to_string(x) + "+" + std::to_string(y),
                  "-immutable", image.string()},
                 environment_with({})),
        picture_(QString::fromStdString(image.string())) {
    picture_ = picture_.convertToFormat(QImage::Format_RGB32);
    // Listed, then painted: the screen shows the picture's pixels.
    const bool shown = waitUntil(
        [&] {
          for (const auto& window : platform::listWindows())
            if (window.title == title && window.onScreen()) bounds_ = window.bounds;
          return bounds_.width > 0 && painted();
        },
        kAppWait);
    if (!shown) throw std::runtime_error("the picture " + title + " did not show: " + program_.stop());
  }

  const platform::Rect& bounds() const { return bounds_; }

  // Where the text (the dark pixels) lies in the picture and on the screen
  // now, which shows the picture dimmed while a selection is made: says
  // whether the capture had the whole document to read.
  std::string inkOnScreen() const {
    const auto grabbed = platform::grabScreen(area(), platform::ExcludedWindows::keep);
    if (!grabbed) return grabbed.error();
    const fs::path folder = fs::path(MARVOKEL_BIN_DIR).parent_path() / "artifacts";
    fs::create_directories(folder);
    QImage shown(grabbed->pixels.data(), grabbed->width, grabbed->height, grabbed->width * 4, QImage::Format_RGBA8888);
    shown.save(QString::fromStdString((folder / "capture-text-frozen.png").string()));
    return "ink in the picture " + inkExtent(picture_) + ", on the screen " + inkExtent(shown);
  }

 private:
  platform::Rect area() const {
    return {bounds_.x, bounds_.y, std::min(bounds_.width, picture_.width()), std::min(bounds_.height, picture_.height())};
  }

  // The box of pixels much darker than the corner's.
  static std::string inkExtent(const QImage& image) {
    const int paper = qGray(image.pixel(0, 0));
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (qGray(image.pixel(x, y)) < paper / 2) {
          left = std::min(left, x), right = std::max(right, x);
          top = std::min(top, y), bottom = std::max(bottom, y);
        }
    if (right < 0) return "none";
    return "x " + std::to_string(left) + ".." + std::to_string(right) + ", y " + std::to_string(top) + ".." +
           std::to_string(bottom);
  }

  std::optional<QPoint> firstDifference(const platform::RgbaImage& grabbed) const {
    for (int x = 0; x < grabbed.width; x += 5)
      for (int y = 0; y < grabbed.height; y += 7)
        if (rgbAt(grabbed, x, y) != (picture_.pixel(x, y) & 0xffffff)) return QPoint(x, y);
    return std::nullopt;
  }

  bool painted() const {
    const auto grabbed = platform::grabScreen(area(), platform::ExcludedWindows::keep);
    return grabbed && !firstDifference(*grabbed);
  }

  Program program_;
  QImage picture_;
  platform::Rect bounds_{};
};

fs::path text_picture(const fs::path& folder, const QString& text) {
  const fs::path file = folder / "text.png";
  textPicture({text}, {720, 120}, 44).save(QString::fromStdString(file.string()), "PNG");
  return file;
}

std::string clipboard_text() { return QApplication::clipboard()->text().toStdString(); }

class CaptureIntents : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs the test desktop's X display (scripts/test)";
    ensureApplication();
  }
  TempTree tree;
};

TEST_F(CaptureIntents, TextAndQrCodeFromTheFrozenScreenReachTheClipboardAndScreenshotsGoOn) {
  RunningApp running;
  const std::string text = "Shipped to Berlin today";
  ShownImage document(text_picture(tree.root(), QString::fromStdString(text)), "ocr-document", 200, 150);

  QApplication::clipboard()->setText("before");
  ASSERT_TRUE(running.open_overlay("capture-text"));
  const std::string frozen = document.inkOnScreen();
  const auto started = Clock::now();
  RunningApp::drag(document.bounds());
  ASSERT_TRUE(waitUntil([&] { return clipboard_text() == text; }, kAppWait))
      << "clipboard: " << clipboard_text() << "\nbefore the drag, " << frozen << "\n" << running.app().stop();
  const auto seconds = std::chrono::duration<double>(Clock::now() - started).count();
  RecordProperty("capture_text_seconds", std::to_string(seconds));
  EXPECT_LT(seconds, 15.0);
  // Every overlay went away with the selection.
  EXPECT_TRUE(wait_until([] { return visible_overlays().empty(); }));

  const std::string payload = "https://marvokel.example/scan?id=42";
  ASSERT_EQ(runProgram({"qrencode", "-s", "6", "-m", "2", "-o", (tree / "qr.png").string(), payload}).code, 0);
  ShownImage code(tree / "qr.png", "qr-code", 1100, 300);
  ASSERT_TRUE(running.open_overlay("scan-qr-code"));
  RunningApp::drag(code.bounds());
  ASSERT_TRUE(waitUntil([&] { return clipboard_text() == payload; }, kAppWait))
      << "clipboard: " << clipboard_text() << "\n" << running.app().stop();
  // A Micro QR code is a QR code too.
  ASSERT_EQ(runProgram({"qrencode", "-M", "-s", "8", "-m", "2", "-o", (tree / "micro.png").string(), "MICRO42"}).code, 0);
  ShownImage micro(tree / "micro.png", "micro-qr-code", 600, 300);
  ASSERT_TRUE(running.open_overlay("scan-qr-code"));
  RunningApp::drag(micro.bounds());
  ASSERT_TRUE(waitUntil([&] { return clipboard_text() == "MICRO42"; }, kAppWait))
      << "clipboard: " << clipboard_text() << "\n" << running.app().stop();

  // The freezes of both are released: an area screenshot still comes up and saves.
  ASSERT_TRUE(running.open_overlay("capture-area"));
  RunningApp::drag({300, 600, 240, 160});
  ASSERT_TRUE(wait_until([&] { return files_in(running.pictures()).size() == 1; })) << running.app().stop();
  QImage saved(QString::fromStdString(files_in(running.pictures()).begin()->string()));
  EXPECT_EQ(saved.size(), QSize(240, 160));
}

// A hand-edited limit below one (negative, or zero once truncated) keeps
// only the new capture: the earlier ones leave the history with their
// files, and the user is told why.
TEST_F(CaptureIntents, AHistoryLimitBelowOneKeepsOnlyTheNewCaptureAndSaysSo) {
  FakeNotificationServer notifications;
  ASSERT_TRUE(notifications.registered()) << "needs the test desktop's session bus";
  for (const char* limit : {"-1", "0", "0.5"}) {
    SCOPED_TRACE(limit);
    notifications.shown.clear();
    RunningApp running(std::string(R"({"history": {"maxItems": )") + limit + "}}");
    // Two captures of an earlier day, in the history and the pictures folder.
    fs::create_directories(running.pictures());
    json::Json earlier = json::Json::array();
    std::vector<fs::path> before;
    for (const char* name : {"Screenshot earlier 1.png", "Screenshot earlier 2.png"}) {
      const fs::path file = running.pictures() / name;
      std::ofstream(file) << "\x89PNG earlier";
      before.push_back(file);
      earlier.push_back({{"id", name}, {"timestamp", 1}, {"originalPath", file.string()}, {"type", "screenshot"}});
    }
    std::ofstream(running.config() / "history.json") << earlier.dump();

    ASSERT_TRUE(running.open_overlay("capture-area"));
    RunningApp::drag({240, 200, 120, 90});
    const auto warned = [&] {
      return std::ranges::any_of(notifications.shown, [](const FakeNotificationServer::Shown& shown) {
        return shown.summary == "History update warning";
      });
    };
    ASSERT_TRUE(waitUntil(warned, kAppWait)) << running.app().stop();
    const auto& shown = *std::ranges::find(notifications.shown, QString("History update warning"),
                                           &FakeNotificationServer::Shown::summary);
    EXPECT_EQ(shown.body.toStdString(), "The configured limit was zero, so the new capture was retained");

    std::ifstream in(running.config() / "history.json");
    const auto index = json::Json::parse(in);
    ASSERT_EQ(index.size(), 1u) << index.dump();
    const fs::path kept = index[0]["originalPath"].get<std::string>();
    EXPECT_EQ(kept.parent_path(), running.pictures());
    EXPECT_TRUE(fs::exists(kept)) << kept;
    for (const auto& file : before) EXPECT_FALSE(fs::exists(file)) << file;
    EXPECT_EQ(files_in(running.pictures()), std::set<fs::path>{kept});
    const std::string log = running.app().stop();
    EXPECT_EQ(log.find("maxItems"), std::string::npos) << log;
  }
}

// "name mode" for `folder` and everything below it that anyone but its owner
// may use; empty when there is none.
std::string open_to_others(const fs::path& folder) {
  std::string open;
  auto look = [&open](const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && (info.st_mode & 077) != 0)
      open += path.string() + " " + fmt::format("{:o}", info.st_mode & 0777) + "\n";
  };
  look(folder);
  for (const auto& entry : fs::recursive_directory_iterator(folder)) look(entry.path());
  return open;
}

// Started under an open umask (000), on folders as an earlier version left
// them (everything open to all: a credential in config.json, the history
// with its thumbnail, window places, a kept desktop wallpaper), the app keeps
// what it holds and writes to its user: the settings, the history and the
// editor document kept with an entry, thumbnails, the capture and the
// folders that hold them.
TEST_F(CaptureIntents, WhatTheAppWritesIsItsUsersAloneUnderAnOpenUmask) {
  auto folders = std::make_shared<AppFolders>();
  const fs::path config = folders->config;
  // A screenshot of an earlier run the user keeps elsewhere: theirs, left as it is.
  const fs::path earlier = folders->home / "Desktop" / "Screenshot earlier.png";
  {
    const os::ScopedUmask open(0);
    for (const fs::path& folder : {config / "thumbnails", config / "desktop-wallpapers", earlier.parent_path()})
      fs::create_directories(folder);
    std::ofstream(config / "config.json")
        << after_first_run(R"({"cloud": {"rest": {"headers": [{"key": "Authorization", "value": "Bearer t0ken"}]}}})");
    QImage shot(320, 200, QImage::Format_RGB32);
    shot.fill(QColor(40, 120, 200));
    ASSERT_TRUE(shot.save(QString::fromStdString(earlier.string())));
    ASSERT_TRUE(shot.save(QString::fromStdString((config / "thumbnails" / "earlier.srgb.jpg").string()), "JPEG"));
    ASSERT_TRUE(shot.save(QString::fromStdString((config / "desktop-wallpapers" / "kept.png").string())));
    std::ofstream(config / "history.json")
        << json::Json::array({{{"id", "earlier"}, {"timestamp", 1}, {"originalPath", earlier.string()},
                               {"type", "screenshot"}}})
               .dump();
    std::ofstream(config / "window-state.json") << R"({"screenshot-editor": {"width": 950.0, "height": 650.0}})";
    for (const auto& entry : fs::recursive_directory_iterator(config))
      fs::permissions(entry.path(), entry.is_directory() ? fs::perms::all : fs::perms::all & ~fs::perms::owner_exec &
                                                                                 ~fs::perms::group_exec &
                                                                                 ~fs::perms::others_exec);
  }
  ASSERT_NE(open_to_others(config), "");
  std::optional<RunningApp> started;
  {
    const os::ScopedUmask open(0);
    started.emplace(folders);
  }
  RunningApp& running = *started;

  ASSERT_TRUE(running.open_overlay("capture-area"));
  RunningApp::drag({300, 300, 160, 120});
  ASSERT_TRUE(wait_until([&] { return files_in(running.pictures()).size() == 1; })) << running.app().stop();
  ASSERT_TRUE(wait_until([&] {
    std::ifstream in(config / "history.json");
    const std::string index((std::istreambuf_iterator<char>(in)), {});
    return std::count(index.begin(), index.end(), '{') >= 2;
  })) << running.app().stop();
  // The history window makes the thumbnails of both entries.
  ASSERT_TRUE(running.hand_over("history"));
  ASSERT_TRUE(wait_until([&] {
    std::error_code error;
    int made = 0;
    for (const auto& entry : fs::directory_iterator(config / "thumbnails", error)) {
      const std::string name = entry.path().filename().string();
      if (entry.path().extension() == ".jpg" && !name.starts_with(".") && name != "earlier.srgb.jpg") ++made;
    }
    return made == 2;
  })) << running.app().stop();
  // The earlier screenshot opened in the editor, which keeps its document
  // with the screenshot's history entry.
  ASSERT_TRUE(running.hand_over_arguments({earlier.string()}));
  ASSERT_TRUE(wait_until([&] {
    return std::ranges::any_of(platform::listWindows(), [&](const platform::WindowInfo& w) {
      return w.title == "Marvokel" && w.ownerPid == running.app().pid() && w.onScreen();
    });
  })) << running.app().stop();
  EXPECT_EQ(open_to_others(config), "");
  EXPECT_EQ(open_to_others(running.pictures().parent_path()), "");

  // And what it writes as it quits (the editor's document, window places,
  // settings).
  ASSERT_TRUE(running.hand_over("quit"));
  const auto status = running.app().wait_exit();
  ASSERT_TRUE(status) << running.app().stop();
  EXPECT_EQ(open_to_others(config), "");
  const auto index = json::Json::parse(read_or_fail(config / "history.json"));
  const auto kept = std::ranges::find_if(index, [](const json::Json& item) { return item.value("id", "") == "earlier"; });
  ASSERT_NE(kept, index.end()) << index.dump();
  EXPECT_TRUE(kept->contains("editorState")) << kept->dump();
}

// A tray (trayer) on the test desktop for as long as it lives.
class Tray {
 public:
  Tray()
      : program_({find_on_path("trayer"), "--edge", "top", "--align", "right", "--widthtype", "request", "--height", "24",
                  "--transparent", "false"},
                 environment_with({})) {}

  // The middle of the first icon in it: the tray is as wide as its icons.
  struct Place {
    int x = 0;
    int y = 0;
  };
  std::optional<Place> icon() const {
    const auto found = runXdotool({"search", "--onlyvisible", "--class", "trayer"});
    std::istringstream lines(found.output);
    for (std::string id; std::getline(lines, id);) {
      const auto place = runProgram({"xdotool", "getwindowgeometry", "--shell", id}).output;
      std::smatch match;
      static const std::regex shell(R"(X=(-?\d+)\s+Y=(-?\d+)\s+WIDTH=(\d+)\s+HEIGHT=(\d+))");
      if (!std::regex_search(place, match, shell) || std::stoi(match[3]) < 16) continue;
      return Place{std::stoi(match[1]) + 12, std::stoi(match[2]) + std::stoi(match[4]) / 2};
    }
    return std::nullopt;
  }

 private:
  Program program_;
};

class CaptureFromTheTray : public CaptureIntents, public ::testing::WithParamInterface<bool> {};

// The menu that started a capture is gone from the screen before the screen
// is frozen: the capture over its place shows what lay beneath it, also where
// a compositor, set up as users run it, fades the menu out after it went.
TEST_P(CaptureFromTheTray, TheMenuIsNotInTheCapture) {
  std::optional<Compositor> compositor;
  if (GetParam()) {
    compositor.emplace(Compositor::Settings::asShipped);
    ASSERT_TRUE(compositor->running()) << "picom did not take the display";
  }
  // Beneath the menu, a window whose every pixel a menu pixel would change.
  TestWindows beneath({"700x600+1180+30:beneath-the-menu:cc5511"});
  Tray tray;
  RunningApp running;
  std::optional<Tray::Place> icon;
  // The app's icon joins the tray once its launch got that far.
  ASSERT_TRUE(wait_until([&] {
    icon = tray.icon();
    return icon.has_value();
  })) << running.app().stop();
  const auto screen = platform::listDisplays().at(0).frame;
  std::optional<platform::RgbaImage> before;
  ASSERT_TRUE(wait_until([&] {
    auto first = platform::grabScreen(screen, platform::ExcludedWindows::keep);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // two looks apart, to see it stand still
    auto second = platform::grabScreen(screen, platform::ExcludedWindows::keep);
    if (!first || !second || first->pixels != second->pixels) return false;
    before = std::move(*second);
    return true;
  }));

  std::optional<platform::Rect> menu;
  ASSERT_TRUE(wait_until([&] {
    xdotool({"mousemove", "--sync", std::to_string(icon->x), std::to_string(icon->y), "click", "1"});
    return wait_until(
        [&] {
          for (const auto& window : platform::listWindows())
            if (window.title == "Marvokel tray menu" && window.onScreen()) menu = window.outerBounds();
          return menu.has_value();
        },
        std::chrono::seconds(3));
  })) << running.app().stop();
  // All-in-one, a separator, Capture Screen, then Capture Area.
  xdotool({"mousemove", "--sync", std::to_string(menu->x + 100), std::to_string(menu->y + 73), "click", "1"});
  ASSERT_TRUE(wait_until([] { return !visible_overlays().empty(); })) << running.app().stop();

  const platform::Rect area = platform::intersect(*menu, screen);
  RunningApp::drag(area);
  ASSERT_TRUE(wait_until([&] { return files_in(running.pictures()).size() == 1; })) << running.app().stop();
  QImage saved(QString::fromStdString(files_in(running.pictures()).begin()->string()));
  ASSERT_EQ(saved.size(), QSize(area.width, area.height));
  int menuPixels = 0;
  QRect differing;
  for (int y = 0; y < area.height; ++y)
    for (int x = 0; x < area.width; ++x)
      if ((saved.pixel(x, y) & 0xFFFFFFu) != rgbAt(*before, area.x + x, area.y + y)) {
        ++menuPixels;
        differing |= QRect(x, y, 1, 1);
      }
  if (menuPixels != 0) {
    const fs::path folder = fs::path(MARVOKEL_BIN_DIR).parent_path() / "artifacts";
    fs::create_directories(folder);
    saved.save(QString::fromStdString((folder / (GetParam() ? "tray-capture-composited.png" : "tray-capture.png")).string()));
    QImage beforeArea(area.width, area.height, QImage::Format_RGB32);
    for (int y = 0; y < area.height; ++y)
      for (int x = 0; x < area.width; ++x) beforeArea.setPixel(x, y, 0xFF000000u | rgbAt(*before, area.x + x, area.y + y));
    beforeArea.save(QString::fromStdString(
        (folder / (GetParam() ? "tray-capture-composited-before.png" : "tray-capture-before.png")).string()));
  }
  EXPECT_EQ(menuPixels, 0) << "of " << area.width * area.height << " pixels where the menu was, within ("
                           << differing.x() << "," << differing.y() << " " << differing.width() << "x"
                           << differing.height() << ") of the capture";
}

INSTANTIATE_TEST_SUITE_P(Desktop, CaptureFromTheTray, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Compositor" : "NoCompositor"; });

}  // namespace
}  // namespace marvokel::test
