#include "app/ui/menu/ContextMenu.h"

#include <QAction>
#include <QStyleOptionMenuItem>

namespace marvokel::menu {
namespace {
constexpr char kDestructive[] = "marvokel-destructive";
}  // namespace

void ContextMenu::mark_destructive(QAction* action) { action->setProperty(kDestructive, true); }

bool ContextMenu::is_destructive(const QAction* action) { return action && action->property(kDestructive).toBool(); }

void ContextMenu::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const {
  QMenu::initStyleOption(option, action);
  if (!is_destructive(action) || !action->isEnabled()) return;
  const QColor danger = option->palette.color(QPalette::BrightText);
  // Styles differ in the role they draw an entry's text with.
  for (const auto group : {QPalette::Active, QPalette::Inactive}) {
    for (const auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
      option->palette.setColor(group, role, danger);
  }
}

}  // namespace marvokel::menu
