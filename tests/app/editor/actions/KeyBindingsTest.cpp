// The editor's key bindings: the list built from the shortcut settings, the
// accelerator conversion of the upload key, and the invalid-key messages.
#include <gtest/gtest.h>

#include "app/config/ShortcutsConfig.h"
#include "app/editor/actions/KeyBindings.h"
#include "support/StderrCapture.h"

namespace marvokel::actions {
namespace {

std::vector<std::pair<std::string, std::string>> pairs(const std::vector<keymap::KeyBinding>& bindings) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& b : bindings) out.emplace_back(keymap::to_text(b.keystroke), b.action);
  return out;
}

TEST(EditorKeyBindingsTest, DefaultSettingsGiveTheFortyTwoBindingsInOrder) {
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"v", "editor::ToolSelect"},
      {"p", "editor::ToolPen"},
      {"h", "editor::ToolHighlight"},
      {"r", "editor::ToolRectangle"},
      {"o", "editor::ToolCircle"},
      {"l", "editor::ToolLine"},
      {"a", "editor::ToolArrow"},
      {"t", "editor::ToolText"},
      {"n", "editor::ToolNumber"},
      {"x", "editor::ToolRedact"},
      {"c", "editor::ToolCrop"},
      {"w", "editor::ToolWallpaper"},
      {"ctrl-shift-u", "editor::CloudUpload"},
      {"ctrl-z", "editor::Undo"},
      {"ctrl-shift-z", "editor::Redo"},
      {"ctrl-y", "editor::Redo"},
      {"ctrl-c", "editor::CopyAnnotation"},
      {"ctrl-x", "editor::CutAnnotation"},
      {"ctrl-v", "editor::PasteAnnotation"},
      {"ctrl-a", "editor::SelectAllAnnotations"},
      {"delete", "editor::DeleteAnnotation"},
      {"backspace", "editor::DeleteAnnotation"},
      {"ctrl-s", "editor::SaveScreenshot"},
      {"ctrl-equal", "editor::ZoomIn"},
      {"ctrl-minus", "editor::ZoomOut"},
      {"ctrl-0", "editor::ZoomReset"},
      {"ctrl-p", "editor::PrintScreenshot"},
      {"ctrl-backspace", "editor::DeleteScreenshot"},
      {"enter", "editor::ApplyCrop"},
      {"escape", "editor::CancelCrop"},
      {"cmd-z", "editor::Undo"},
      {"cmd-shift-z", "editor::Redo"},
      {"cmd-c", "editor::CopyAnnotation"},
      {"cmd-x", "editor::CutAnnotation"},
      {"cmd-v", "editor::PasteAnnotation"},
      {"cmd-a", "editor::SelectAllAnnotations"},
      {"cmd-s", "editor::SaveScreenshot"},
      {"cmd-equal", "editor::ZoomIn"},
      {"cmd-minus", "editor::ZoomOut"},
      {"cmd-0", "editor::ZoomReset"},
      {"cmd-p", "editor::PrintScreenshot"},
      {"cmd-backspace", "editor::DeleteScreenshot"},
  };
  const auto bindings = editor_key_bindings(config::ShortcutsConfig{});
  EXPECT_EQ(pairs(bindings), expected);

  // Every binding but crop-apply holds in the editor context; crop-apply
  // also stays out of buttons.
  for (const auto& binding : bindings) {
    ASSERT_TRUE(binding.context);
    EXPECT_TRUE(binding.context->eval({"Editor"})) << binding.action;
    EXPECT_FALSE(binding.context->eval({"Editor", "Input"})) << binding.action;
    EXPECT_FALSE(binding.context->eval({"Editor", "Popover"})) << binding.action;
    EXPECT_EQ(binding.context->eval({"Editor", "Button"}), binding.action != "editor::ApplyCrop") << binding.action;
  }
  // The configurable bindings share one parsed context.
  EXPECT_EQ(bindings[0].context, bindings[12].context);
}

TEST(EditorKeyBindingsTest, AcceleratorsConvertToKeystrokes) {
  struct Case {
    std::string_view accelerator;
    std::optional<std::string> keystroke;
  };
  const Case cases[] = {
      {"CommandOrControl+Shift+U", "secondary-shift-u"},
      {"Cmd+Plus", "cmd-+"},
      {"Shift+F12", "shift-f12"},
      {"Option+Return", "alt-enter"},
      {"  Cmd+U  ", "cmd-u"},
      {"CmdOrCtrl+Alt+Esc", "secondary-alt-escape"},
      {"Control+Control+PageDown", "ctrl-ctrl-pagedown"},
      {"Super+7", "cmd-7"},
      {"Ctrl+/", std::nullopt},
      {"Hyper+U", std::nullopt},
      {"Cmd + U", std::nullopt},
      {"Cmd+", std::nullopt},
      {"+U", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(accelerator_to_keystroke(c.accelerator), c.keystroke) << c.accelerator;
}

TEST(EditorKeyBindingsTest, BadConfiguredKeysAreLeftOutAndOnlyUnparsableOnesReported) {
  config::ShortcutsConfig shortcuts;
  shortcuts.editor.pen = "CommandOrControl+P";  // an accelerator, not a keystroke
  shortcuts.editor.circle = "";
  shortcuts.editor.text = "shift-t";
  shortcuts.editor_actions.upload_to_cloud = "Ctrl+/";
  test::StderrCapture capture;
  const auto bindings = editor_key_bindings(shortcuts);
  const std::string log = capture.text();

  EXPECT_EQ(bindings.size(), 42u - 3u);
  const auto find = [&](std::string_view action) {
    for (const auto& b : bindings) {
      if (b.action == action) return std::optional<std::string>(keymap::to_text(b.keystroke));
    }
    return std::optional<std::string>();
  };
  EXPECT_FALSE(find("editor::ToolPen"));
  EXPECT_FALSE(find("editor::ToolCircle"));
  EXPECT_FALSE(find("editor::CloudUpload"));
  EXPECT_EQ(find("editor::ToolText"), "shift-t");
  EXPECT_EQ(find("editor::ToolHighlight"), "h");

  EXPECT_EQ(log.rfind("[shortcuts] ignoring invalid 'CommandOrControl+P' keystroke: ", 0), 0u) << log;
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
}

TEST(EditorKeyBindingsTest, AnUploadKeyOfWhiteSpaceBindsNothing) {
  config::ShortcutsConfig shortcuts;
  shortcuts.editor_actions.upload_to_cloud = " \u00a0";
  test::StderrCapture capture;
  const auto bindings = editor_key_bindings(shortcuts);
  EXPECT_EQ(bindings.size(), 41u);
  EXPECT_EQ(capture.text(), "");
}

}  // namespace
}  // namespace marvokel::actions
