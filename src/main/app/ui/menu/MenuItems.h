#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace marvokel::menu {

using Action = std::function<void()>;
// Makes the caller's element drawn before a row's label.
using ElementFactory = std::function<QWidget*()>;

// One row of a menu tree, or a separator.
struct MenuItem {
  enum class Kind { item, separator };
  Kind kind = Kind::item;
  std::string label{};
  std::optional<std::string> icon{};  // an icon name; ignored when `element` is set
  ElementFactory element{};
  bool checked = false;
  bool radio_selected = false;
  // Display flags for the list.
  bool disabled = false;
  std::optional<std::string> shortcut_hint{};
  Action action{};
  std::vector<MenuItem> children{};  // a submenu, listed after its item

  static MenuItem separator() { return MenuItem{.kind = Kind::separator}; }
};

// One flattened row with its element id ("item-2-1": the second child of the
// third top-level item; separators count).
struct MenuEntry {
  bool separator = false;
  std::string id{};
  std::string label{};
  std::optional<std::string> icon{};
  ElementFactory element{};
  bool checked = false;
  bool radio_selected = false;
  bool disabled = false;
  std::optional<std::string> shortcut_hint{};
  Action action{};
};

// Every item of one level and, after each item, its children, ids formed
// "{prefix}-{index}"; separators are kept as they come.
std::vector<MenuEntry> flatten_items(const std::vector<MenuItem>& items, std::string_view prefix);
// Drops separators that come first, follow another separator or end the list.
void normalise_separators(std::vector<MenuEntry>& entries);
// The menu's rows: flattened under "item", separators normalised.
std::vector<MenuEntry> build_item_list(const std::vector<MenuItem>& items);

}  // namespace marvokel::menu
