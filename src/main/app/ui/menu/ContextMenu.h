#pragma once

#include <QMenu>

class QAction;
class QStyleOptionMenuItem;

namespace marvokel::menu {

// A right-click menu of actions. An enabled entry marked destructive (it
// deletes or removes something) shows its text in the theme's danger colour,
// the palette's bright text. UI thread only.
class ContextMenu : public QMenu {
 public:
  explicit ContextMenu(QWidget* parent = nullptr) : QMenu(parent) {}

  static void mark_destructive(QAction* action);
  static bool is_destructive(const QAction* action);

 protected:
  void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override;
};

}  // namespace marvokel::menu
