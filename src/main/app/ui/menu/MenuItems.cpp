#include "app/ui/menu/MenuItems.h"

#include <fmt/format.h>

namespace marvokel::menu {
namespace {

void flatten_into(const std::vector<MenuItem>& items, std::string_view prefix, std::vector<MenuEntry>& out) {
  for (std::size_t index = 0; index < items.size(); ++index) {
    const MenuItem& item = items[index];
    std::string id = fmt::format("{}-{}", prefix, index);
    if (item.kind == MenuItem::Kind::separator) {
      out.push_back(MenuEntry{.separator = true, .id = std::move(id)});
      continue;
    }
    out.push_back(MenuEntry{.id = id,
                            .label = item.label,
                            .icon = item.icon,
                            .element = item.element,
                            .checked = item.checked,
                            .radio_selected = item.radio_selected,
                            .disabled = item.disabled,
                            .shortcut_hint = item.shortcut_hint,
                            .action = item.action});
    if (!item.children.empty()) flatten_into(item.children, id, out);
  }
}

}  // namespace

std::vector<MenuEntry> flatten_items(const std::vector<MenuItem>& items, std::string_view prefix) {
  std::vector<MenuEntry> entries;
  flatten_into(items, prefix, entries);
  return entries;
}

void normalise_separators(std::vector<MenuEntry>& entries) {
  std::vector<MenuEntry> kept;
  kept.reserve(entries.size());
  for (auto& entry : entries) {
    if (entry.separator && (kept.empty() || kept.back().separator)) continue;
    kept.push_back(std::move(entry));
  }
  while (!kept.empty() && kept.back().separator) kept.pop_back();
  entries = std::move(kept);
}

std::vector<MenuEntry> build_item_list(const std::vector<MenuItem>& items) {
  std::vector<MenuEntry> entries = flatten_items(items, "item");
  normalise_separators(entries);
  return entries;
}

}  // namespace marvokel::menu
