#include "app/ui/keymap/Keymap.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace marvokel::keymap {
namespace {

class ActionHandlerHolder : public QObject {
 public:
  ActionHandlerHolder(QWidget* owner, ActionHandler handler) : QObject(owner), handler(std::move(handler)) {
    setObjectName(QStringLiteral("keymap-action-handler"));
  }
  ActionHandler handler;
};

ActionHandlerHolder* holder_of(const QWidget* widget) {
  for (QObject* child : widget->children()) {
    if (auto* holder = dynamic_cast<ActionHandlerHolder*>(child)) return holder;
  }
  return nullptr;
}

void add_contexts(const QWidget* widget, ContextSet& contexts) {
  const QVariant named = widget->property(kKeyContextProperty);
  if (named.isValid()) {
    for (const QString& name : named.toString().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
      contexts.insert(name.toStdString());
    }
    return;
  }
  if (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
      qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget)) {
    contexts.insert("Input");
  } else if (qobject_cast<const QComboBox*>(widget)) {
    contexts.insert("Select");
  } else if (qobject_cast<const QMenu*>(widget)) {
    contexts.insert("Menu");
  } else if (qobject_cast<const QAbstractItemView*>(widget)) {
    contexts.insert("ListBox");
  } else if (qobject_cast<const QAbstractButton*>(widget)) {
    contexts.insert("Button");
  }
  if (widget->isWindow() && widget->windowType() == Qt::Popup) contexts.insert("Popover");
}

}  // namespace

ContextSet focus_contexts(const QWidget* focused) {
  ContextSet contexts;
  for (const QWidget* widget = focused; widget != nullptr; widget = widget->parentWidget()) {
    add_contexts(widget, contexts);
    if (widget->isWindow()) break;
  }
  return contexts;
}

void set_action_handler(QWidget* widget, ActionHandler handler) {
  if (ActionHandlerHolder* old = holder_of(widget)) delete old;
  new ActionHandlerHolder(widget, std::move(handler));
}

bool dispatch_action(QWidget* from, std::string_view action) {
  for (QWidget* widget = from; widget != nullptr; widget = widget->parentWidget()) {
    if (ActionHandlerHolder* holder = holder_of(widget); holder && holder->handler && holder->handler(action)) {
      return true;
    }
    if (widget->isWindow()) break;
  }
  return false;
}

void Keymap::add_bindings(std::vector<KeyBinding> bindings) {
  for (auto& binding : bindings) bindings_.push_back(std::move(binding));
}

void Keymap::clear() { bindings_.clear(); }

const KeyBinding* Keymap::match(const Keystroke& keystroke, const ContextSet& contexts) const {
  for (auto it = bindings_.rbegin(); it != bindings_.rend(); ++it) {
    if (it->keystroke == keystroke && (!it->context || it->context->eval(contexts))) return &*it;
  }
  return nullptr;
}

void Keymap::install() { qApp->installEventFilter(this); }

bool Keymap::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  if (widget == nullptr) return false;
  // A key press travels up the parents when unhandled; look at it once, where
  // it starts.
  QWidget* focused = QApplication::focusWidget();
  if (focused != nullptr ? widget != focused : !widget->isWindow()) return false;
  const auto keystroke = keystroke_from_event(*static_cast<QKeyEvent*>(event));
  if (!keystroke) return false;
  const KeyBinding* binding = match(*keystroke, focus_contexts(widget));
  if (binding == nullptr) return false;
  return dispatch_action(widget, binding->action);
}

}  // namespace marvokel::keymap
