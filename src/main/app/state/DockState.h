#pragma once

#include <set>

#include <QObject>

class QWidget;

namespace marvokel::state {

struct AppContext;

// The open windows that want the app shown as a regular application
// (onboarding, settings, the editors, pins). The X11 desktop has no Dock and
// no activation policy: what remains is the bookkeeping and bringing the app
// forward when the first such window opens. Main thread only.
class DockState : public QObject {
 public:
  explicit DockState(AppContext& context) : context_(context) {}

  // Registers `window` (creating the state on first use) and watches for its
  // close; the first window of an empty set brings the app forward.
  static void show_for_window(QWidget* window, AppContext& context);
  // Forgets a closed window; nothing when it was not registered.
  static void on_window_closed(const QObject* window, AppContext& context);

  bool holds(const QObject* window) const { return windows_.contains(window); }
  std::size_t size() const { return windows_.size(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  AppContext& context_;
  std::set<const QObject*> windows_;  // identities only, never dereferenced
};

}  // namespace marvokel::state
