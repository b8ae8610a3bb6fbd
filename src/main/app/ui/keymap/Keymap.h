#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>

#include "app/ui/keymap/ContextPredicate.h"
#include "app/ui/keymap/Keystroke.h"

class QWidget;

// The application keymap: key bindings that hold application-wide and fire
// while the focus chain's key contexts satisfy their predicate. A bound key
// press becomes a named action ("editor::Undo") dispatched to the nearest
// widget on the focus chain that handles it. UI thread only.
namespace marvokel::keymap {

// The property a widget sets to name its key contexts (names separated by
// spaces). Widgets without it take the context of their kind: text inputs
// "Input", combo boxes "Select", menus "Menu", item views "ListBox", buttons
// "Button", pop-up windows "Popover".
inline constexpr const char* kKeyContextProperty = "keyContext";

using ContextSet = std::set<std::string, std::less<>>;

struct KeyBinding {
  Keystroke keystroke;
  std::string action;
  std::shared_ptr<const ContextPredicate> context;
};

// The contexts of `focused` and every ancestor up to its window.
ContextSet focus_contexts(const QWidget* focused);

// Answers one action; true when handled.
using ActionHandler = std::function<bool(std::string_view action)>;
// Makes `widget` answer actions dispatched from inside it (replaces a handler
// set before); the handler lives as long as the widget.
void set_action_handler(QWidget* widget, ActionHandler handler);
// Offers the action to `from` and then each ancestor, up to and including
// its window, until one handles it.
bool dispatch_action(QWidget* from, std::string_view action);

class Keymap : public QObject {
  Q_OBJECT

 public:
  Keymap() = default;

  // Appends the bindings, in order.
  void add_bindings(std::vector<KeyBinding> bindings);
  // Removes every binding (a shortcut change rebinds from scratch).
  void clear();
  const std::vector<KeyBinding>& bindings() const { return bindings_; }

  // The binding of this keystroke whose context holds; the last added wins.
  const KeyBinding* match(const Keystroke& keystroke, const ContextSet& contexts) const;

  // Filters every key press of the application from now on.
  void install();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::vector<KeyBinding> bindings_;
};

}  // namespace marvokel::keymap
