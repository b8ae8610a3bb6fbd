// The editor's key table: which command each press gives under which focus,
// and how the sidebar keys follow the fixed keys.
#include <gtest/gtest.h>

#include <QKeyEvent>

#include "app/windows/video_editor/view/EditorKeys.h"

namespace marvokel::video_editor {
namespace {

const SidebarKeys kDefaultKeys{"q", "z", "d", "m", "a", "w", "k", "s", "f", "e"};

KeyPress press(std::string key, bool secondary = false, bool shift = false, bool alt = false) {
  return KeyPress{std::move(key), secondary, alt, shift};
}

KeyFocus view_focus() {
  KeyFocus focus;
  focus.view_focused = true;
  return focus;
}

struct Case {
  const char* name;
  KeyPress press;
  bool handled;
  KeyCommand command;
  double seek;
  std::optional<int> tab;
};

TEST(EditorKeys, TableWithViewFocus) {
  const Case cases[] = {
      {"space toggles playback", press("space"), true, KeyCommand::TogglePlayback, 0, {}},
      {"c toggles the cut tool", press("c"), true, KeyCommand::ToggleCutTool, 0, {}},
      {"f fits and opens first frame", press("f"), true, KeyCommand::FitTimeline, 0, 8},
      {"s alone opens subtitles", press("s"), true, KeyCommand::None, 0, 7},
      {"ctrl+s opens export", press("s", true), true, KeyCommand::OpenExportTab, 0, {}},
      {"ctrl+z undoes", press("z", true), true, KeyCommand::Undo, 0, {}},
      {"ctrl+shift+z redoes", press("z", true, true), true, KeyCommand::Redo, 0, {}},
      {"ctrl+y redoes", press("y", true), true, KeyCommand::Redo, 0, {}},
      {"ctrl+shift+y is not handled", press("y", true, true), false, KeyCommand::None, 0, {}},
      {"ctrl+= zooms in", press("=", true), true, KeyCommand::ZoomIn, 0, {}},
      {"ctrl++ zooms in", press("+", true), true, KeyCommand::ZoomIn, 0, {}},
      {"ctrl+- zooms out", press("-", true), true, KeyCommand::ZoomOut, 0, {}},
      {"ctrl+0 resets zoom", press("0", true), true, KeyCommand::ZoomReset, 0, {}},
      {"ctrl+backspace deletes the video", press("backspace", true), true, KeyCommand::DeleteVideo, 0, {}},
      {"ctrl+q is not handled", press("q", true), false, KeyCommand::None, 0, {}},
      {"alt+left moves the clip earlier", press("left", false, false, true), true, KeyCommand::MoveClipEarlier, 0, {}},
      {"alt+right moves the clip later", press("right", false, false, true), true, KeyCommand::MoveClipLater, 0, {}},
      {"alt+q is not handled", press("q", false, false, true), false, KeyCommand::None, 0, {}},
      {"left seeks back 1 s", press("left"), true, KeyCommand::SeekBy, -1, {}},
      {"shift+left seeks back 5 s", press("left", false, true), true, KeyCommand::SeekBy, -5, {}},
      {"shift+right seeks 5 s", press("right", false, true), true, KeyCommand::SeekBy, 5, {}},
      {"comma steps one frame back", press(","), true, KeyCommand::SeekBy, -1.0 / 30.0, {}},
      {"period steps one frame", press("."), true, KeyCommand::SeekBy, 1.0 / 30.0, {}},
      {"home seeks to 0", press("home"), true, KeyCommand::SeekToStart, 0, {}},
      {"end seeks to the end", press("end"), true, KeyCommand::SeekToEnd, 0, {}},
      {"backspace deletes the selection", press("backspace"), true, KeyCommand::DeleteSelected, 0, {}},
      {"delete deletes the selection", press("delete"), true, KeyCommand::DeleteSelected, 0, {}},
      {"shift+s is not a sidebar key", press("s", false, true), false, KeyCommand::None, 0, {}},
      {"shift+f still fits, no tab", press("f", false, true), true, KeyCommand::FitTimeline, 0, {}},
      {"an unbound letter is not handled", press("x"), false, KeyCommand::None, 0, {}},
      {"escape clears", press("escape"), true, KeyCommand::Escape, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const KeyOutcome out = resolve_key(c.press, view_focus(), kDefaultKeys);
    EXPECT_EQ(out.handled, c.handled);
    EXPECT_EQ(out.command, c.command);
    EXPECT_DOUBLE_EQ(out.seek_seconds, c.seek);
    EXPECT_EQ(out.sidebar_tab, c.tab);
  }
}

TEST(EditorKeys, FocusDecidesWhetherKeysReachTheTable) {
  KeyFocus dialog = view_focus();
  dialog.data_editor_open = true;
  EXPECT_FALSE(resolve_key(press("space"), dialog, kDefaultKeys).handled);
  EXPECT_FALSE(resolve_key(press("escape"), dialog, kDefaultKeys).handled);

  KeyFocus text;
  text.text_field_focused = true;
  EXPECT_FALSE(resolve_key(press("left"), text, kDefaultKeys).handled);
  EXPECT_FALSE(resolve_key(press("s"), text, kDefaultKeys).handled);
  // Escape still leaves the field and clears the selection in one press.
  EXPECT_EQ(resolve_key(press("escape"), text, kDefaultKeys).command, KeyCommand::Escape);

  KeyFocus menu = view_focus();
  menu.menu_visible = true;
  const KeyOutcome closed_menu = resolve_key(press("escape"), menu, kDefaultKeys);
  EXPECT_TRUE(closed_menu.handled);
  EXPECT_EQ(closed_menu.command, KeyCommand::None);

  KeyFocus button;
  button.button_focused = true;
  EXPECT_FALSE(resolve_key(press("space"), button, kDefaultKeys).handled);
  EXPECT_FALSE(resolve_key(press("enter"), button, kDefaultKeys).handled);
  EXPECT_EQ(resolve_key(press("left"), button, kDefaultKeys).command, KeyCommand::SeekBy);

  KeyFocus elsewhere;
  EXPECT_FALSE(resolve_key(press("space"), elsewhere, kDefaultKeys).handled);
}

TEST(EditorKeys, SidebarKeysFollowTheSettingsAndSkipEmptyOnes) {
  SidebarKeys keys = kDefaultKeys;
  keys[0] = "";
  keys[4] = "C";
  keys[5] = "c";
  // "c" toggles the cut tool and then opens the first matching tab (audio).
  const KeyOutcome out = resolve_key(press("c"), view_focus(), keys);
  EXPECT_EQ(out.command, KeyCommand::ToggleCutTool);
  EXPECT_EQ(out.sidebar_tab, 4);
  // An empty key matches nothing, even an empty key name.
  EXPECT_FALSE(resolve_key(press(""), view_focus(), keys).handled);
  EXPECT_EQ(resolve_key(press("q"), view_focus(), keys).sidebar_tab, std::nullopt);
}

TEST(EditorKeys, QtEventsBecomeKeyNames) {
  struct Row {
    int key;
    Qt::KeyboardModifiers mods;
    const char* name;
    bool secondary, shift, alt;
  };
  const Row rows[] = {
      {Qt::Key_Space, Qt::NoModifier, "space", false, false, false},
      {Qt::Key_S, Qt::ControlModifier, "s", true, false, false},
      {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, "z", true, true, false},
      {Qt::Key_Left, Qt::AltModifier, "left", false, false, true},
      {Qt::Key_Comma, Qt::NoModifier, ",", false, false, false},
      {Qt::Key_Equal, Qt::ControlModifier, "=", true, false, false},
      {Qt::Key_0, Qt::ControlModifier, "0", true, false, false},
      {Qt::Key_Backspace, Qt::NoModifier, "backspace", false, false, false},
      {Qt::Key_F1, Qt::NoModifier, "", false, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    QKeyEvent event(QEvent::KeyPress, row.key, row.mods);
    const KeyPress p = key_press_from_event(event);
    EXPECT_EQ(p.key, row.name);
    EXPECT_EQ(p.secondary, row.secondary);
    EXPECT_EQ(p.shift, row.shift);
    EXPECT_EQ(p.alt, row.alt);
  }
}

}  // namespace
}  // namespace marvokel::video_editor
