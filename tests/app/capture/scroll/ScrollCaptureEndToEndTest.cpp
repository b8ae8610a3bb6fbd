// Scroll capture as a user drives it: the built marvokel-app (with its
// marvokel-daemon) on the test desktop, the scroll-capture intent handed over
// by a second launch, the area dragged with xdotool over an xterm that shows
// 500 numbered lines, auto-scroll started from the control bar and the
// capture saved with Enter. The stitched picture is read back with tesseract.
#include <gtest/gtest.h>

#include <QImage>

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "app/main/AppProgram.h"
#include "platform/ScreenGrab.h"
#include "platform/Windows.h"
#include "support/FakeDBusServices.h"
#include "support/PrivateDisplay.h"
#include "support/TestDesktop.h"

namespace marvokel::test {
namespace {

namespace fs = std::filesystem;

constexpr int kLines = 500;
constexpr auto kScrollWait = std::chrono::seconds(90);
// Where the terminal's text starts in the capture, right of its scrollbar.
constexpr int kTextLeft = 16;

std::string xdotool(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "xdotool");
  const auto result = runProgram(arguments);
  EXPECT_EQ(result.code, 0) << result.errors;
  return result.output;
}

std::string number(int value) { return std::to_string(value); }

struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
};

// The position and size xdotool reports for a window.
std::optional<Geometry> window_geometry(const std::string& id) {
  const auto shell = runProgram({"xdotool", "getwindowgeometry", "--shell", id});
  if (shell.code != 0) return std::nullopt;
  Geometry g;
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
std::vector<std::string> app_windows_sized(int width, int height) {
  const auto found = runXdotool({"search", "--onlyvisible", "--classname", "marvokel-app"});
  std::vector<std::string> ids;
  std::istringstream lines(found.output);
  for (std::string id; std::getline(lines, id);) {
    const auto g = window_geometry(id);
    if (g && g->width == width && g->height == height) ids.push_back(id);
  }
  return ids;
}

bool overlay_visible() {
  const auto found = runXdotool({"search", "--onlyvisible", "--name", "^Marvokel capture overlay$"});
  std::istringstream lines(found.output);
  for (std::string id; std::getline(lines, id);) {
    const auto g = window_geometry(id);
    if (g && g->width > 1) return true;
  }
  return false;
}

std::set<fs::path> pictures_in(const fs::path& folder) {
  std::set<fs::path> files;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error))
    if (entry.path().extension() == ".png" && !entry.path().filename().string().starts_with("."))
      files.insert(entry.path());
  return files;
}

// The whole screen as a picture under build/artifacts/; answers a note for a failure message.
std::string save_screen(const std::string& name) {
  fs::create_directories(fs::path(MARVOKEL_ARTIFACTS_DIR));
  const fs::path file = fs::path(MARVOKEL_ARTIFACTS_DIR) / name;
  runProgram({"import", "-window", "root", file.string()});
  return "the screen: " + file.string() + "\n";
}

// The line numbers tesseract reads in a picture of "Line N" rows, in order.
// Only the text column is read: the scrollbar's thumb beside it reads as
// letters.
std::vector<int> read_line_numbers(const fs::path& picture, const fs::path& work) {
  const QImage stitched(QString::fromStdString(picture.string()));
  const fs::path column = work / "column.png";
  EXPECT_TRUE(stitched.copy(kTextLeft, 0, 120, stitched.height()).save(QString::fromStdString(column.string())));
  // A tall picture takes tesseract a while, with nothing written meanwhile.
  const fs::path text = work / "column";
  Program ocr({find_on_path("tesseract"), column.string(), text.string(), "--psm", "6"},
              environment_with({{"OMP_THREAD_LIMIT", "1"}}));
  const auto status = ocr.wait_exit(std::chrono::seconds(150));
  EXPECT_TRUE(status && status->exited && status->code == 0) << ocr.stderr_text();
  std::vector<int> numbers;
  const std::regex row(R"((\d+)\s*$)");
  std::ifstream lines(text.string() + ".txt");
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (std::regex_search(line, match, row)) numbers.push_back(std::stoi(match[1].str()));
  }
  return numbers;
}

// What the notifications said, for a failure message.
std::string notes_shown(const FakeNotificationServer& notifications) {
  std::string text;
  for (const auto& shown : notifications.shown)
    text += "\n  \"" + shown.summary.toStdString() + "\": \"" + shown.body.toStdString() + "\"";
  return (text.empty() ? std::string("none") : text) + "\n";
}

TEST(ScrollCaptureEndToEnd, AnXtermOf500LinesIsStitchedInOrderAndItsEndStopsAutoScrollQuietly) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs the test desktop's X display (scripts/test)";
  ensureApplication();
  FakeNotificationServer notifications;
  ASSERT_TRUE(notifications.registered());
  TempTree work;

  // The terminal: 500 numbered lines, the shell then waits; a scrollbar on.
  Program terminal({find_on_path("xterm"), "-sb", "-sl", "2000", "-geometry", "60x30+80+60", "-fa", "DejaVu Sans Mono", "-fs", "11",
                    "-title", "scroll-source", "-e", "sh", "-c",
                    "i=1; while [ $i -le " + number(kLines) + " ]; do echo \"Line $i\"; i=$((i+1)); done; exec sleep 600"},
                   environment_with({}));
  // Its client area as the platform lists it (xdotool's position of a
  // reparented window is off by the frame).
  std::optional<Geometry> view;
  ASSERT_TRUE(wait_until([&] {
    for (const auto& window : platform::listWindows())
      if (window.title == "scroll-source" && window.onScreen())
        view = Geometry{window.bounds.x, window.bounds.y, window.bounds.width, window.bounds.height};
    return view.has_value();
  })) << "xterm did not show: " << terminal.stop();
  // Back to the first line: the wheel over the terminal scrolls its history.
  xdotool({"mousemove", "--sync", number(view->x + view->width / 2), number(view->y + view->height / 2)});
  xdotool({"click", "--repeat", "200", "--delay", "2", "4"});

  AppFolders folders;
  // Fast auto-scroll keeps the run short; it changes how often, not how far, it scrolls.
  fs::create_directories(folders.config);
  std::ofstream(folders.config / "config.json") << R"({"scrollCapture": {"autoScrollSpeed": "fast"}})";
  const auto environment = environment_with(folders.environment(std::nullopt));
  Program app({app_program()}, environment);
  ASSERT_TRUE(wait_until([&] { return fs::exists(folders.autostart); })) << app.stop();
  Program second({app_program(), "--intent", "scroll-capture"}, environment);
  ASSERT_TRUE(second.wait_exit());
  ASSERT_TRUE(wait_until([] { return overlay_visible(); })) << app.stop();

  // The area: the terminal's whole view, its scrollbar included.
  xdotool({"mousemove", "--sync", number(view->x), number(view->y), "mousedown", "1", "mousemove", "--sync",
           number(view->x + 20), number(view->y + 20), "mousemove", "--sync", number(view->x + view->width - 1),
           number(view->y + view->height - 1), "mouseup", "1"});

  std::vector<std::string> bars;
  ASSERT_TRUE(wait_until([&] { return (bars = app_windows_sized(168, 52)).size() == 1; }))
      << save_screen("scroll-capture-no-bar.png") << app.stop();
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
  xdotool({"mousemove", "--sync", number(bar->x + 36), number(bar->y + bar->height / 2)});
  std::optional<platform::RgbaImage> hovered;
  ASSERT_TRUE(waitUntil([&] {
    auto now = toggle_picture();
    if (now && now->pixels != idle->pixels) hovered = std::move(*now);
    return hovered.has_value();
  })) << save_screen("scroll-capture-no-hover.png") << app.stop();
  xdotool({"click", "1"});
  // The stop glyph, hovered or not.
  ASSERT_TRUE(waitUntil(
      [&] {
        const auto now = toggle_picture();
        return now && now->pixels != idle->pixels && now->pixels != hovered->pixels;
      },
      kScrollWait))
      << "auto-scroll did not start; notifications shown: " << notes_shown(notifications) << save_screen("scroll-capture-no-start.png") << app.stop();
  // The content's end stops auto-scroll without a word: no notification.
  ASSERT_TRUE(waitUntil(
      [&] {
        const auto now = toggle_picture();
        return now && now->pixels == idle->pixels;
      },
      kScrollWait))
      << "auto-scroll did not end; notifications shown: " << notes_shown(notifications)
      << save_screen("scroll-capture-no-end.png") << app.stop();
  // The windows of the capture over the desktop, for a person to look at.
  const std::string ended_screen = save_screen("scroll-capture-ended.png");
  const auto said = [&] {
    return std::count_if(notifications.shown.begin(), notifications.shown.end(),
                         [](const auto& shown) { return shown.summary.startsWith("Scroll Capture"); });
  };
  EXPECT_EQ(said(), 0) << notes_shown(notifications) << ended_screen;

  // Done from the keyboard; the stitched picture is saved.
  xdotool({"key", "Return"});
  const fs::path pictures = folders.home / "Pictures" / "Marvokel";
  ASSERT_TRUE(wait_until([&] { return pictures_in(pictures).size() == 1; })) << app.stop();
  const fs::path stitched = *pictures_in(pictures).begin();
  fs::create_directories(fs::path(MARVOKEL_ARTIFACTS_DIR));
  fs::copy_file(stitched, fs::path(MARVOKEL_ARTIFACTS_DIR) / "scroll-capture-xterm.png",
                fs::copy_options::overwrite_existing);

  // Every line once, in order, from the first to the last.
  const auto numbers = read_line_numbers(stitched, work.root());
  std::vector<int> expected(kLines);
  for (int i = 0; i < kLines; ++i) expected[static_cast<std::size_t>(i)] = i + 1;
  EXPECT_EQ(numbers, expected) << "the stitched picture: " << (fs::path(MARVOKEL_ARTIFACTS_DIR) / "scroll-capture-xterm.png");
  // Nothing said the capture failed or stopped.
  EXPECT_EQ(said(), 0) << notes_shown(notifications);
}

}  // namespace
}  // namespace marvokel::test
