#pragma once

#include <memory>
#include <vector>

namespace marvokel::daemon {

// Something that follows the daemon's theme. Registrations hold it weakly:
// once it is destroyed the theme manager no longer reaches it.
class ThemeObserver {
 public:
  ThemeObserver() : alive_(std::make_shared<ThemeObserver*>(this)) {}
  virtual ~ThemeObserver() = default;
  ThemeObserver(const ThemeObserver&) = delete;
  ThemeObserver& operator=(const ThemeObserver&) = delete;

  virtual void themeDidChange() = 0;

  std::weak_ptr<ThemeObserver*> weakHandle() const { return alive_; }

 private:
  std::shared_ptr<ThemeObserver*> alive_;
};

// A view that can take on the current theme.
class ThemedView {
 public:
  virtual ~ThemedView() = default;
  virtual void applyTheme() = 0;
};

// The registry that theme changes are announced to. Main thread only.
class ThemeManager {
 public:
  static ThemeManager& shared();

  // Held weakly; the same observer added twice is held twice.
  void addObserver(ThemeObserver& observer);
  void removeObserver(ThemeObserver& observer);
  // Calls every live observer in registration order. Nothing in the daemon
  // calls it: panels keep the look they were given.
  void notifyThemeChange();

  // Entries held, gone ones included until the next change drops them.
  std::size_t entryCount() const { return observers_.size(); }

 private:
  ThemeManager() = default;
  void dropGone();

  // WeakThemeObserver entries, in registration order.
  std::vector<std::weak_ptr<ThemeObserver*>> observers_;
};

}  // namespace marvokel::daemon
