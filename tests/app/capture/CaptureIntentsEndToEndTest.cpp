// Capture intents as a user drives them: the built marvokel-app (with its
// marvokel-daemon) on the test desktop, default settings (the screen freezes
// before every selection), an intent handed over by a second launch, and the
// selection dragged with xdotool over the frozen screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

#include "app/capture/AppDesktop.h"
#include "app/main/AppProgram.h"
#include "common/json/Json.h"
#include "platform/Displays.h"
#include "platform/ScreenGrab.h"
#include "platform/Windows.h"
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

  // The freezes of both are released: an area screenshot still comes up and saves.
  ASSERT_TRUE(running.open_overlay("capture-area"));
  RunningApp::drag({300, 600, 240, 160});
  ASSERT_TRUE(wait_until([&] { return files_in(running.pictures()).size() == 1; })) << running.app().stop();
  QImage saved(QString::fromStdString(files_in(running.pictures()).begin()->string()));
  EXPECT_EQ(saved.size(), QSize(240, 160));
}

TEST_F(CaptureIntents, AHistoryLimitBelowOneKeepsEveryEarlierCapture) {
  for (const char* limit : {"-1", "0"}) {
    SCOPED_TRACE(limit);
    RunningApp running(std::string(R"({"history": {"maxItems": )") + limit + "}}");
    // Two captures of an earlier day, in the history and the pictures folder.
    fs::create_directories(running.pictures());
    json::Json earlier = json::Json::array();
    for (const char* name : {"Screenshot earlier 1.png", "Screenshot earlier 2.png"}) {
      const fs::path file = running.pictures() / name;
      std::ofstream(file) << "\x89PNG earlier";
      earlier.push_back({{"id", name}, {"timestamp", 1}, {"originalPath", file.string()}, {"type", "screenshot"}});
    }
    std::ofstream(running.config() / "history.json") << earlier.dump();
    const std::set<fs::path> before = files_in(running.pictures());

    for (int capture = 1; capture <= 3; ++capture) {
      ASSERT_TRUE(running.open_overlay("capture-area")) << capture;
      RunningApp::drag({200 + capture * 40, 200, 120, 90});
      ASSERT_TRUE(wait_until([&] { return files_in(running.pictures()).size() == before.size() + capture; }))
          << capture << running.app().stop();
      // The next capture waits until this one's history entry is written.
      ASSERT_TRUE(wait_until([&] {
        std::ifstream in(running.config() / "history.json");
        const std::string index((std::istreambuf_iterator<char>(in)), {});
        return std::count(index.begin(), index.end(), '{') == 2 + capture;
      })) << capture;
    }
    for (const auto& file : before) EXPECT_TRUE(fs::exists(file)) << file;
    const std::string log = running.app().stop();
    const std::string line = std::string("[settings] history.maxItems ") + limit +
                             " is not a valid limit; the default of 50 is used";
    EXPECT_NE(log.find(line), std::string::npos) << log;
    EXPECT_EQ(log.find(line), log.rfind(line)) << "reported more than once:\n" << log;
  }
}

}  // namespace
}  // namespace marvokel::test
