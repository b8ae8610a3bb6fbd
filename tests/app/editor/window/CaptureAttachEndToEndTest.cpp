// Capture & Attach through the built app and daemon on the test desktop: the
// screenshot opened from a second launch, Control held for the edge picker,
// the right edge button clicked, an area dragged with xdotool; the capture
// comes back attached at the right edge and is kept in the history entry.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/capture/AppDesktop.h"
#include "common/json/Json.h"

namespace marvokel::test {
namespace {

// The visible editor window: titled like the app, at least the editor's
// smallest size.
std::optional<std::string> editor_window() {
  const auto found = runXdotool({"search", "--onlyvisible", "--name", "^Marvokel$"});
  std::istringstream lines(found.output);
  for (std::string id; std::getline(lines, id);) {
    const auto shape = runProgram({"xdotool", "getwindowgeometry", "--shell", id}).output;
    int width = 0, height = 0;
    std::istringstream fields(shape);
    for (std::string line; std::getline(fields, line);) {
      if (line.starts_with("WIDTH=")) width = std::stoi(line.substr(6));
      if (line.starts_with("HEIGHT=")) height = std::stoi(line.substr(7));
    }
    if (width >= 900 && height >= 600) return id + " " + std::to_string(width) + " " + std::to_string(height);
  }
  return std::nullopt;
}

std::optional<json::Json> layers_in_history(const fs::path& history) {
  std::ifstream in(history);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  auto parsed = json::parse_strict(text);
  if (!parsed || !parsed->is_array() || parsed->empty()) return std::nullopt;
  const auto& state = (*parsed)[0]["editorState"];
  if (!state.is_object() || !state.contains("layers") || state["layers"].empty()) return std::nullopt;
  return state["layers"];
}

TEST(CaptureAttach, AnAreaCapturedAtTheRightEdgeIsAttachedThere) {
  RunningApp running;
  const fs::path shot = running.home() / "shot.png";
  ASSERT_EQ(runProgram({"convert", "-size", "320x200", "xc:#3060c0", shot.string()}).code, 0);
  fs::create_directories(running.config());
  const fs::path history = running.config() / "history.json";
  std::ofstream(history) << R"([{"id":"h1","timestamp":1,"originalPath":")" << shot.string()
                         << R"(","type":"screenshot","editorState":null}])";

  ASSERT_TRUE(running.hand_over_arguments({shot.string()}));
  std::optional<std::string> editor;
  ASSERT_TRUE(wait_until([&] { return (editor = editor_window()).has_value(); })) << running.app().stop();
  std::istringstream fields(*editor);
  std::string id;
  int width = 0, height = 0;
  fields >> id >> width >> height;

  // Control held shows the edge buttons; the right one sits at the middle of
  // the canvas area's right side, below the 40 px title bar.
  xdotool({"windowactivate", "--sync", id});
  xdotool({"keydown", "ctrl"});
  const std::string right_x = std::to_string(width - 20), middle_y = std::to_string(40 + (height - 40) / 2);
  const bool picking = wait_until([&] {
    xdotool({"mousemove", "--window", id, "--sync", right_x, middle_y, "click", "1"});
    return wait_until([] { return !visible_overlays().empty(); }, 1500ms);
  });
  xdotool({"keyup", "ctrl"});
  ASSERT_TRUE(picking) << "no overlay after the right edge button:\n" << running.app().stop();
  // The editor is out of the way while the area is picked.
  EXPECT_FALSE(editor_window().has_value());

  RunningApp::drag({200, 200, 160, 120});
  std::optional<json::Json> layers;
  ASSERT_TRUE(wait_until([&] { return (layers = layers_in_history(history)).has_value(); }, 20s))
      << running.app().stop();
  ASSERT_EQ(layers->size(), 1u);
  const auto& layer = (*layers)[0];
  EXPECT_EQ(layer["edge"], "right");
  EXPECT_EQ(layer["naturalWidth"], 160);
  EXPECT_EQ(layer["naturalHeight"], 120);
  EXPECT_TRUE(layer["imageUrl"].get<std::string>().starts_with("data:image/png;base64,"));
  // And the editor is back.
  ASSERT_TRUE(wait_until([&] { return editor_window().has_value(); }));
  fs::create_directories(MARVOKEL_ARTIFACTS_DIR);
  runProgram({"import", "-window", editor_window()->substr(0, editor_window()->find(' ')),
              std::string(MARVOKEL_ARTIFACTS_DIR) + "/editor-capture-attached.png"});
}

}  // namespace
}  // namespace marvokel::test
