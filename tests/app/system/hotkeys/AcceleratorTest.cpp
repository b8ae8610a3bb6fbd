// Accelerator texts: what they bind, how they read as glyphs, and what a
// recorded key press writes.
#include <gtest/gtest.h>

#include <QKeyEvent>

#include "app/system/hotkeys/Accelerator.h"
#include "app/system/hotkeys/AcceleratorIds.h"
#include "app/system/hotkeys/FormatShortcut.h"
#include "app/system/hotkeys/ShortcutLabel.h"

namespace marvokel::hotkeys {
namespace {

using test::hotkey_id;

TEST(Accelerator, SpellingsOfOneCombinationShareOneId) {
  // Each row: spellings that must bind the same keys.
  const std::vector<std::vector<std::string_view>> groups = {
      // CommandOrControl binds Control here.
      {"CommandOrControl+Shift+4", "ctrl + shift + 4", "Shift+Control+Digit4", "CmdOrCtrl+SHIFT+4",
       "commandorctrl+shift+digit4", "CmdOrControl+Ctrl+Shift+4", "  Control++Shift+4  "},
      // Command, Cmd, Super and Meta bind Super.
      {"cmd + shift + 4", "Shift+Command+4", "META+SHIFT+DIGIT4", "Super+Shift+4", "Cmd+Cmd+Shift+4"},
      {"Alt+K", "option+KeyK", "OPTION+k"},
      {"F5", "f5"},
      {"Ctrl+Enter", "Ctrl+Return", "ctrl+ENTER"},
      {"Ctrl+=", "Ctrl+Plus", "Ctrl+EQUAL"},
      {"Esc", "Escape"},
      {"Ctrl+Del", "Ctrl+Delete"},
      {"Ctrl+Up", "Ctrl+ArrowUp"},
  };
  for (const auto& group : groups) {
    for (const auto text : group) EXPECT_EQ(hotkey_id(text), hotkey_id(group.front())) << text;
  }
  EXPECT_NE(hotkey_id("CommandOrControl+Shift+4"), hotkey_id("Cmd+Shift+4"));
  EXPECT_NE(hotkey_id("Ctrl+Shift+4"), hotkey_id("Ctrl+Shift+5"));
  EXPECT_NE(hotkey_id("Ctrl+4"), hotkey_id("Ctrl+Shift+4"));
}

TEST(Accelerator, ModifiersAndKeyArePackedIntoTheId) {
  const auto hotkey = parse_accelerator("CommandOrControl+Shift+4");
  ASSERT_TRUE(hotkey);
  EXPECT_EQ(hotkey->modifiers, kControl | kShift);
  EXPECT_EQ(hotkey->key, KeyCode::Digit4);
  EXPECT_EQ(hotkey->id(), (std::uint32_t{kControl | kShift} << 16) | static_cast<std::uint32_t>(KeyCode::Digit4));
  // A key alone (the temporary keys) is allowed.
  EXPECT_EQ(parse_accelerator("Escape")->modifiers, 0);

  const std::vector<std::pair<std::string_view, KeyCode>> keys = {
      {"Ctrl+0", KeyCode::Digit0}, {"Ctrl+DIGIT9", KeyCode::Digit9}, {"Ctrl+a", KeyCode::KeyA},
      {"Ctrl+KEYZ", KeyCode::KeyZ}, {"Ctrl+F1", KeyCode::F1}, {"Ctrl+F12", KeyCode::F12},
      {"Ctrl+Space", KeyCode::Space}, {"Ctrl+Tab", KeyCode::Tab}, {"Ctrl+Backspace", KeyCode::Backspace},
      {"Ctrl+Insert", KeyCode::Insert}, {"Ctrl+Home", KeyCode::Home}, {"Ctrl+End", KeyCode::End},
      {"Ctrl+PageUp", KeyCode::PageUp}, {"Ctrl+PageDown", KeyCode::PageDown}, {"Ctrl+Left", KeyCode::ArrowLeft},
      {"Ctrl+ArrowRight", KeyCode::ArrowRight}, {"Ctrl+Down", KeyCode::ArrowDown},
      {"Ctrl+PrintScreen", KeyCode::PrintScreen}, {"Ctrl+-", KeyCode::Minus}, {"Ctrl+Minus", KeyCode::Minus},
      {"Ctrl+[", KeyCode::BracketLeft}, {"Ctrl+BracketRight", KeyCode::BracketRight},
      {"Ctrl+\\", KeyCode::Backslash}, {"Ctrl+;", KeyCode::Semicolon}, {"Ctrl+Quote", KeyCode::Quote},
      {"Ctrl+,", KeyCode::Comma}, {"Ctrl+Period", KeyCode::Period}, {"Ctrl+/", KeyCode::Slash},
      {"Ctrl+`", KeyCode::Backquote}, {"Ctrl+Backquote", KeyCode::Backquote},
  };
  for (const auto& [text, key] : keys) {
    const auto parsed = parse_accelerator(text);
    ASSERT_TRUE(parsed) << text;
    EXPECT_EQ(parsed->key, key) << text;
  }
}

TEST(Accelerator, InvalidTextsNameNoHotKey) {
  for (const std::string_view text :
       {"", "   ", "+", "Cmd+Shift", "Hyper+K", "Cmd+F13", "Cmd+F0", "Ctrl+KEYAB", "Ctrl+DIGIT12", "Ctrl+Shift",
        "Ctrl+Fn", "Ctrl+ä", "Ctrl+Shift+Cmd+Alt+Enter+K", "Ctrl+Key", "Ctrl+Digit"}) {
    EXPECT_FALSE(parse_accelerator(text)) << text;
  }
}

TEST(ShortcutLabel, LinuxKeyNamesInWrittenOrderThenTheKey) {
  struct Case {
    std::string_view text, label;
  };
  const std::vector<Case> cases = {
      {"Alt+Shift+Cmd+K", "Alt+Shift+Super+K"},
      {"Cmd+Alt+K", "Super+Alt+K"},  // not reordered
      {"F5", "F5"},
      {"CommandOrControl+Shift+4", "Ctrl+Shift+4"},  // Control is what it binds
      {"ctrl+option+super+meta+x", "Ctrl+Alt+Super+X"},  // Super and Meta bind the same key
      {"  shift + pageup ", "Shift+pageup"},
      {"Cmd++4", "Super+4"},
      {"A+B", "B"},  // a later miss replaces an earlier one
      {"", ""},
      {"  ", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shortcut_label(c.text), c.label) << c.text;
    EXPECT_EQ(shortcut_label_compact(c.text), c.label) << c.text;
  }
}

TEST(FormatShortcut, RecordsKeyPressesAsAcceleratorText) {
  struct Case {
    Keystroke keystroke;
    bool single_key;
    std::optional<std::string> text;
  };
  auto key = [](std::string name, bool control, bool alt, bool shift, bool platform) {
    return Keystroke{std::move(name), control, alt, shift, platform, false};
  };
  const std::vector<Case> cases = {
      {key("a", false, false, true, false), false, "Shift+A"},
      {key("a", false, false, false, false), false, std::nullopt},  // no modifier
      {key("escape", true, false, true, false), false, std::nullopt},
      {key("4", true, true, true, true), false, "Control+Alt+Shift+Super+4"},
      {key("enter", true, false, false, false), false, "Control+Return"},
      {key("space", false, true, false, false), false, "Alt+Space"},
      {key("up", true, false, false, false), false, "Control+Up"},
      {key("tab", true, false, false, false), false, "Control+Tab"},
      {key("f5", false, false, false, true), false, "Super+F5"},
      {key("pageup", true, false, false, false), false, "Control+Pageup"},
      {key("f13", true, false, false, false), false, std::nullopt},  // does not parse
      {key("shift", false, false, true, false), false, std::nullopt},
      {key("platform", false, false, false, true), false, std::nullopt},
      {key("function", true, false, false, false), false, std::nullopt},
      // Tool keys: one letter or digit as typed, modifiers ignored.
      {key("p", true, false, false, false), true, "p"},
      {key("7", false, false, false, false), true, "7"},
      {key("enter", false, false, false, false), true, std::nullopt},
      {key("control", true, false, false, false), true, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_shortcut(c.keystroke, c.single_key), c.text) << c.keystroke.key;
  }
  // What the recorder writes binds what was pressed.
  EXPECT_EQ(hotkey_id(*format_shortcut(key("4", true, false, true, false), false)), hotkey_id("CommandOrControl+Shift+4"));
  EXPECT_EQ(hotkey_id(*format_shortcut(key("4", false, false, true, true), false)), hotkey_id("Cmd+Shift+4"));
}

TEST(FormatShortcut, QtKeyEventsGiveKeyNamesAndModifiers) {
  struct Case {
    int key;
    Qt::KeyboardModifiers modifiers;
    std::optional<std::string> text;
  };
  const std::vector<Case> cases = {
      // Layouts that type digits shifted, and US Shift+4 ("$").
      {Qt::Key_4, Qt::ControlModifier | Qt::ShiftModifier, "Control+Shift+4"},
      {Qt::Key_Dollar, Qt::ControlModifier | Qt::ShiftModifier, "Control+Shift+4"},
      {Qt::Key_S, Qt::MetaModifier | Qt::AltModifier, "Alt+Super+S"},
      {Qt::Key_Return, Qt::ControlModifier, "Control+Return"},
      {Qt::Key_F5, Qt::ShiftModifier, "Shift+F5"},
      {Qt::Key_Print, Qt::AltModifier, "Alt+Printscreen"},
      {Qt::Key_Question, Qt::ControlModifier | Qt::ShiftModifier, "Control+Shift+/"},
      {Qt::Key_Escape, Qt::ControlModifier, std::nullopt},
      {Qt::Key_Shift, Qt::ShiftModifier, std::nullopt},
  };
  for (const auto& c : cases) {
    const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers);
    EXPECT_EQ(format_shortcut(keystroke_of(event), false), c.text) << c.key;
  }
  // Without Shift a symbol is not taken for the key under it.
  EXPECT_EQ(keystroke_of(QKeyEvent(QEvent::KeyPress, Qt::Key_Dollar, Qt::ControlModifier)).key, "");
}

}  // namespace
}  // namespace marvokel::hotkeys
