#pragma once

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include <QWidget>

#include "app/ui/menu/MenuItems.h"

class QScrollArea;
class QVBoxLayout;

namespace marvokel::theme {
class ThemeProvider;
}

namespace marvokel::menu {

enum class Tone { accent, neutral };

// How a menu looks: the "compact" style or not, the highlight tone, and
// lengths that take the place of the style's when given.
struct MenuLook {
  bool compact = false;
  Tone tone = Tone::neutral;
  std::optional<int> min_width{}, max_width{}, max_height{};
};

// The list of one menu (element id "menu"): a rounded panel of rows, each
// row's element id its entry's id, scrolling past the maximum height.
// Pointer and keyboard (Up, Down, Return, Space, Escape) highlight and
// choose rows; disabled rows and separators are skipped. UI thread only;
// the provider must outlive the view.
class MenuView : public QWidget {
  Q_OBJECT

 public:
  MenuView(std::vector<MenuEntry> entries, MenuLook look, const theme::ThemeProvider& provider,
           QWidget* parent = nullptr);

  const std::vector<MenuEntry>& entries() const { return entries_; }
  const MenuLook& look() const { return look_; }

  // Runs when an enabled row is chosen (the owner decides what follows).
  void set_on_choose(std::function<void(const MenuEntry&)> on_choose) { on_choose_ = std::move(on_choose); }
  // Runs on Escape.
  void set_on_escape(std::function<void()> on_escape) { on_escape_ = std::move(on_escape); }

  // The row widget of an entry id, or null.
  QWidget* row(std::string_view id) const;
  int highlighted() const { return highlighted_; }
  void highlight(int index);
  // Chooses the entry at `index` when it is an enabled row.
  void choose(int index);

  // Rows, separators and the panel padding, before any maximum height.
  int content_height() const;
  // The maximum height in effect (the request's, else the style's).
  int max_height() const;
  QScrollArea* scroll_area() const { return scroll_; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void move_highlight(int step);

  std::vector<MenuEntry> entries_;
  MenuLook look_;
  const theme::ThemeProvider& provider_;
  std::vector<QWidget*> rows_;  // one per entry, separators included
  QScrollArea* scroll_;
  int highlighted_ = -1;
  std::function<void(const MenuEntry&)> on_choose_;
  std::function<void()> on_escape_;
};

// A menu of action rows for a window of its own (the tray menu): compact,
// neutral, each chosen row runs its action and then `on_select`; the caller
// sizes its window and gives the maximum height.
MenuView* new_item_entry(const std::vector<MenuItem>& rows, std::function<void()> on_select, int max_height,
                         const theme::ThemeProvider& provider, QWidget* parent = nullptr);

}  // namespace marvokel::menu
