#pragma once

// Screenshot editor windows for tests: the program's application on an
// offscreen screen and editors opened on it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "app/editor/window/EditorWindow.h"
#include "app/state/AppContext.h"
#include "support/QtApp.h"
#include "support/ScopedEnv.h"
#include "support/TempTree.h"

namespace marvokel::editor::fixture {

inline bool write_text(const std::filesystem::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out.flush());
}

// The scale of the test screen; a program of its own may ask for another.
#ifndef MARVOKEL_EDITOR_TEST_SCREEN_SCALE
#define MARVOKEL_EDITOR_TEST_SCREEN_SCALE 1
#endif

// A second screen to the right of the first, at this scale, for a program
// that asks for one (0: none).
#ifndef MARVOKEL_EDITOR_TEST_SECOND_SCREEN_SCALE
#define MARVOKEL_EDITOR_TEST_SECOND_SCREEN_SCALE 0
#endif

// The program's application on an offscreen screen of 1440 x 875 points, and
// a private config folder (window sizes, history) for the whole program.
struct Environment {
  test::TempTree tree;
  test::ScopedEnv config{"MARVOKEL_CONFIG_DIR", tree.root().string()};
  std::unique_ptr<QApplication> app;

  Environment() {
    const auto screens = tree / "screens.json";
    std::string list = R"({"name":"main","x":0,"y":0,"width":1440,"height":875,"logicalDpi":96,"logicalBaseDpi":96,"dpr":)" +
                       std::to_string(MARVOKEL_EDITOR_TEST_SCREEN_SCALE) + "}";
    if (MARVOKEL_EDITOR_TEST_SECOND_SCREEN_SCALE > 0)
      list += R"(,{"name":"second","x":1440,"y":0,"width":1440,"height":875,"logicalDpi":96,"logicalBaseDpi":96,"dpr":)" +
              std::to_string(MARVOKEL_EDITOR_TEST_SECOND_SCREEN_SCALE) + "}";
    write_text(screens, R"({"screens":[)" + list + "]}");
    static std::string platform = "offscreen:configfile=" + screens.string();
    static char name[] = "marvokel-editor-tests";
    static char flag[] = "-platform";
    static char* argv[] = {name, flag, platform.data(), nullptr};
    static int argc = 3;
    app = std::make_unique<QApplication>(argc, argv);
    test::finish_pool_jobs_at_program_end();
  }
};

inline Environment& environment() {
  static Environment* env = new Environment;  // kept to the end: Qt dislikes static teardown
  return *env;
}

inline EditorWindow* open_editor(state::AppContext& context, const std::string& path, QImage image) {
  environment();
  const auto before = QApplication::topLevelWidgets();
  EXPECT_TRUE(EditorWindow::open(context, path, std::nullopt, std::move(image)));
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* editor = qobject_cast<EditorWindow*>(w); editor && !before.contains(w)) return editor;
  }
  ADD_FAILURE() << "no editor window opened";
  return nullptr;
}

inline QImage checkerboard(int width, int height) {
  QImage image(width, height, QImage::Format_RGBA8888);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) image.setPixelColor(x, y, ((x / 20 + y / 20) % 2) ? QColor(40, 90, 160) : QColor(230, 230, 230));
  }
  return image;
}

}  // namespace marvokel::editor::fixture
