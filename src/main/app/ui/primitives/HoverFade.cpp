#include "app/ui/primitives/HoverFade.h"

#include <QEvent>

#include <algorithm>

namespace marvokel::primitives {
namespace {

QString state_key(const QString& element_id) { return element_id + "-hover"; }

}  // namespace

HoverFadeStore::HoverFadeStore(QWidget* window) : QObject(window), window_(window) {
  window->installEventFilter(this);
}

void HoverFadeStore::track(QWidget* element, const QString& element_id, QWidget* hover_content) {
  element->setAttribute(Qt::WA_Hover);
  element->installEventFilter(this);
  tracked_.push_back({element, element_id, hover_content});
  connect(element, &QObject::destroyed, this, [this, element, element_id] { forget(element, element_id); });
  refresh();
}

void HoverFadeStore::forget(const QObject* element, const QString& element_id) {
  // A widget reports its end before its guards are cleared: match by address.
  std::erase_if(tracked_, [&](const Tracked& t) { return t.element.isNull() || t.element.data() == element; });
  // An element removed under the pointer gets no Leave: its state goes with
  // the last element of its id, so a new one starts without hover.
  const bool shown = std::ranges::any_of(tracked_, [&](const Tracked& t) { return t.id == element_id; });
  if (!shown) states_.erase(state_key(element_id));
}

HoverState HoverFadeStore::state(const QString& element_id) const {
  auto it = states_.find(state_key(element_id));
  return it == states_.end() ? HoverState{} : it->second;
}

void HoverFadeStore::set_hovered(const QString& element_id, bool hovered) {
  HoverState& s = states_[state_key(element_id)];
  s.hovered = hovered;
  s.hovered_once = s.hovered_once || hovered;
  refresh();
}

bool HoverFadeStore::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_ && event->type() == QEvent::ActivationChange) {
    refresh();
    return false;
  }
  if (event->type() != QEvent::Enter && event->type() != QEvent::Leave) return false;
  for (const auto& t : tracked_) {
    if (t.element == watched) {
      set_hovered(t.id, event->type() == QEvent::Enter);
      break;
    }
  }
  return false;
}

void HoverFadeStore::refresh() {
  const bool active = window_ && window_->isActiveWindow();
  for (const auto& t : tracked_) {
    if (!t.content) continue;
    t.content->setVisible(active && state(t.id).hovered);
    if (t.element) t.element->update();
  }
}

}  // namespace marvokel::primitives
