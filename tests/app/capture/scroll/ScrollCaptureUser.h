#pragma once

// A scroll capture as a user drives it: the built marvokel-app (with its
// marvokel-daemon) on the test desktop, the scroll-capture intent handed over
// by a second launch, the area dragged with xdotool, auto-scroll started from
// the control bar and the capture saved with Enter. The stitched picture is
// read back with tesseract.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/capture/AppDesktop.h"
#include "app/main/AppProgram.h"
#include "platform/Geometry.h"
#include "platform/ScreenGrab.h"
#include "support/FakeDBusServices.h"
#include "support/PrivateDisplay.h"
#include "support/TestDesktop.h"

namespace marvokel::test::scroll_user {

inline constexpr auto kScrollRunWait = std::chrono::seconds(90);

inline std::string decimal(int value) { return std::to_string(value); }

// The position and size xdotool reports for a window.
inline std::optional<platform::Rect> window_geometry(const std::string& id) {
  const auto shell = runProgram({"xdotool", "getwindowgeometry", "--shell", id});
  if (shell.code != 0) return std::nullopt;
  platform::Rect g;
  std::istringstream lines(shell.output);
  for (std::string line; std::getline(lines, line);) {
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq);
    const int value = std::atoi(line.c_str() + eq + 1);
    if (key == "X") g.x = value;
    if (key == "Y") g.y = value;
    if (key == "WIDTH") g.width = value;
    if (key == "HEIGHT") g.height = value;
  }
  return g;
}

// The visible windows of the app of a given size (the scroll windows carry no title).
inline std::vector<std::string> app_windows_sized(int width, int height) {
  const auto found = runXdotool({"search", "--onlyvisible", "--classname", "marvokel-app"});
  std::vector<std::string> ids;
  std::istringstream lines(found.output);
  for (std::string id; std::getline(lines, id);) {
    const auto g = window_geometry(id);
    if (g && g->width == width && g->height == height) ids.push_back(id);
  }
  return ids;
}

// The whole screen as a picture under build/artifacts/; answers a note for a failure message.
inline std::string screen_artifact(const std::string& name) {
  const fs::path file = fs::path(MARVOKEL_ARTIFACTS_DIR) / name;
  fs::create_directories(file.parent_path());
  runProgram({"import", "-window", "root", file.string()});
  return "the screen: " + file.string() + "\n";
}

// What the notifications said, for a failure message.
inline std::string notes_shown(const FakeNotificationServer& notifications) {
  std::string text;
  for (const auto& shown : notifications.shown)
    text += "\n  \"" + shown.summary.toStdString() + "\": \"" + shown.body.toStdString() + "\"";
  return (text.empty() ? std::string("none") : text) + "\n";
}

// How many notifications about the scroll capture were shown.
inline long scroll_notes(const FakeNotificationServer& notifications) {
  return std::count_if(notifications.shown.begin(), notifications.shown.end(),
                       [](const auto& shown) { return shown.summary.startsWith("Scroll Capture"); });
}

// A column of a picture made easy to read: grey, its rows of light text on
// a dark ground (a selected list row, a header bar) turned dark on light,
// a white margin around it (tesseract misreads text that touches the edge),
// and twice the size (a GTK list's small digits read as letters otherwise).
inline QImage readable_column(const QImage& picture, int left, int width) {
  QImage column = picture.copy(left, 0, width, picture.height()).convertToFormat(QImage::Format_Grayscale8);
  for (int y = 0; y < column.height(); ++y) {
    uchar* row = column.scanLine(y);
    int counts[256] = {};
    for (int x = 0; x < column.width(); ++x) ++counts[row[x]];
    const int ground = static_cast<int>(std::max_element(counts, counts + 256) - counts);
    // Inverted, and stretched so that the ground turns white.
    if (ground < 160)
      for (int x = 0; x < column.width(); ++x)
        row[x] = static_cast<uchar>(std::min(255, (255 - row[x]) * 255 / (255 - ground)));
  }
  constexpr int kMargin = 12;
  QImage framed(column.width() + 2 * kMargin, column.height() + 2 * kMargin, QImage::Format_Grayscale8);
  framed.fill(255);
  for (int y = 0; y < column.height(); ++y)
    std::copy_n(column.constScanLine(y), column.width(), framed.scanLine(y + kMargin) + kMargin);
  return framed.scaled(framed.size() * 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Whether a row of a grey picture is blank: no ink anywhere on it.
inline bool blank_row(const QImage& grey, int y) {
  const uchar* row = grey.constScanLine(y);
  return std::all_of(row, row + grey.width(), [](uchar v) { return v >= 200; });
}

// What tesseract reads in a column of a picture, one string per line.
// Tesseract takes pictures up to 32767 rows, so a taller one is read in
// pieces cut at blank rows, never through a line of text.
inline std::vector<std::string> read_column(const fs::path& picture, int left, int width, const fs::path& work) {
  const QImage stitched(QString::fromStdString(picture.string()));
  EXPECT_FALSE(stitched.isNull()) << picture;
  const QImage readable = readable_column(stitched, left, width);
  constexpr int kPiece = 16000;
  std::vector<std::string> read;
  for (int top = 0; top < readable.height();) {
    int bottom = std::min(readable.height(), top + kPiece);
    while (bottom < readable.height() && bottom > top + kPiece / 2 && !blank_row(readable, bottom)) --bottom;
    const fs::path column = work / "column.png";
    EXPECT_TRUE(readable.copy(0, top, readable.width(), bottom - top).save(QString::fromStdString(column.string())));
    // A tall picture takes tesseract a while, with nothing written meanwhile.
    const fs::path text = work / "column";
    Program ocr({find_on_path("tesseract"), column.string(), text.string(), "--psm", "6"},
                environment_with({{"OMP_THREAD_LIMIT", "1"}}));
    const auto status = ocr.wait_exit(std::chrono::seconds(150));
    EXPECT_TRUE(status && status->exited && status->code == 0) << ocr.stderr_text();
    std::ifstream lines(text.string() + ".txt");
    for (std::string line; std::getline(lines, line);) read.push_back(line);
    top = bottom;
  }
  return read;
}

// The line numbers tesseract reads in a column of "Line N" rows, in order.
inline std::vector<int> read_line_numbers(const fs::path& picture, int left, int width, const fs::path& work) {
  std::vector<int> numbers;
  const std::regex row(R"((\d+)\s*$)");
  for (const auto& line : read_column(picture, left, width, work)) {
    std::smatch match;
    if (std::regex_search(line, match, row)) numbers.push_back(std::stoi(match[1].str()));
  }
  return numbers;
}

// The app running on private folders with fast auto-scroll, its overlay up
// for a scroll capture.
class ScrollCaptureUser {
 public:
  ScrollCaptureUser() {
    // Fast auto-scroll keeps the run short; it changes how often, not how far,
    // it scrolls. Past the first run: no welcome window over the area.
    fs::create_directories(folders_.config);
    std::ofstream(folders_.config / "config.json") << after_first_run(R"({"scrollCapture": {"autoScrollSpeed": "fast"}})");
  }

  // Starts the app and hands the scroll-capture intent over.
  void open_overlay() {
    const auto environment = environment_with(folders_.environment(std::nullopt));
    app_.emplace(std::vector<std::string>{app_program()}, environment);
    ASSERT_TRUE(wait_until([&] { return fs::exists(folders_.autostart); })) << app_->stop();
    Program second({app_program(), "--intent", "scroll-capture"}, environment);
    ASSERT_TRUE(second.wait_exit());
    ASSERT_TRUE(wait_until([] { return !visible_overlays().empty(); })) << app_->stop();
  }

  // Drags the area from its top-left corner to its bottom-right pixel, then
  // starts auto-scroll from the control bar and waits until it stopped
  // (the content's end, or a stop the app tells of). `name` prefixes the
  // screens saved on a failure.
  void scroll_through(const platform::Rect& area, const FakeNotificationServer& notifications, const std::string& name) {
    xdotool({"mousemove", "--sync", decimal(area.x), decimal(area.y), "mousedown", "1", "mousemove", "--sync",
             decimal(area.x + 20), decimal(area.y + 20), "mousemove", "--sync", decimal(area.x + area.width - 1),
             decimal(area.y + area.height - 1), "mouseup", "1"});

    std::vector<std::string> bars;
    ASSERT_TRUE(wait_until([&] { return (bars = app_windows_sized(168, 52)).size() == 1; }))
        << screen_artifact(name + "-no-bar.png") << app_->stop();
    const auto bar = window_geometry(bars.front());
    ASSERT_TRUE(bar);
    // Auto-scroll is the first of the bar's three buttons. Its glyph as it
    // shows while auto-scroll is off and the pointer is elsewhere: a stopped
    // auto-scroll looks like that again, the pointer being left over the area.
    const platform::Rect toggle{bar->x + 36 - 10, bar->y + bar->height / 2 - 10, 20, 20};
    const auto toggle_picture = [&] { return platform::grabScreen(toggle, platform::ExcludedWindows::keep); };
    const auto idle = toggle_picture();
    ASSERT_TRUE(idle) << idle.error();
    // And under the pointer, before the click.
    xdotool({"mousemove", "--sync", decimal(bar->x + 36), decimal(bar->y + bar->height / 2)});
    std::optional<platform::RgbaImage> hovered;
    ASSERT_TRUE(waitUntil([&] {
      auto now = toggle_picture();
      if (now && now->pixels != idle->pixels) hovered = std::move(*now);
      return hovered.has_value();
    })) << screen_artifact(name + "-no-hover.png") << app_->stop();
    xdotool({"click", "1"});
    // The stop glyph, hovered or not.
    ASSERT_TRUE(waitUntil(
        [&] {
          const auto now = toggle_picture();
          return now && now->pixels != idle->pixels && now->pixels != hovered->pixels;
        },
        kScrollRunWait))
        << "auto-scroll did not start; notifications shown: " << notes_shown(notifications)
        << screen_artifact(name + "-no-start.png") << app_->stop();
    ASSERT_TRUE(waitUntil(
        [&] {
          const auto now = toggle_picture();
          return now && now->pixels == idle->pixels;
        },
        kScrollRunWait))
        << "auto-scroll did not end; notifications shown: " << notes_shown(notifications)
        << screen_artifact(name + "-no-end.png") << app_->stop();
  }

  // Done from the keyboard; the stitched picture, copied to build/artifacts/ as `artifact`.
  fs::path save(const std::string& artifact) {
    xdotool({"key", "Return"});
    const fs::path pictures = folders_.home / "Pictures" / "Marvokel";
    EXPECT_TRUE(wait_until([&] { return files_in(pictures).size() == 1; })) << app_->stop();
    if (files_in(pictures).size() != 1) return {};
    const fs::path kept = fs::path(MARVOKEL_ARTIFACTS_DIR) / artifact;
    fs::create_directories(kept.parent_path());
    fs::copy_file(*files_in(pictures).begin(), kept, fs::copy_options::overwrite_existing);
    return kept;
  }

 private:
  AppFolders folders_;
  std::optional<Program> app_;
};

}  // namespace marvokel::test::scroll_user
