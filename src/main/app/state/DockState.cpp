#include "app/state/DockState.h"

#include <QEvent>
#include <QWidget>

#include "app/state/AppContext.h"

namespace marvokel::state {

void DockState::show_for_window(QWidget* window, AppContext& context) {
  if (!context.dock) context.dock = std::make_unique<DockState>(context);
  DockState& dock = *context.dock;
  const bool was_empty = dock.windows_.empty();
  const bool added = dock.windows_.insert(window).second;
  if (!added) return;
  window->installEventFilter(&dock);
  connect(window, &QObject::destroyed, &dock, [&context](QObject* gone) { on_window_closed(gone, context); });
  if (was_empty && context.actions.activate) context.actions.activate();
}

void DockState::on_window_closed(const QObject* window, AppContext& context) {
  if (!context.dock) return;
  context.dock->windows_.erase(window);
  // Empty again: a Dock icon would go here; the desktop has none to hide.
}

bool DockState::eventFilter(QObject* watched, QEvent* event) {
  // A close the window turns down leaves it open; a close it accepts hides
  // it (the window system's own hides, minimising, are no close).
  if (event->type() == QEvent::Hide && !event->spontaneous()) {
    watched->removeEventFilter(this);
    on_window_closed(watched, context_);
  }
  return false;
}

}  // namespace marvokel::state
