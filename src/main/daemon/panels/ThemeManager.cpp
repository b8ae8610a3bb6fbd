#include "daemon/panels/ThemeManager.h"

#include <algorithm>

namespace marvokel::daemon {

ThemeManager& ThemeManager::shared() {
  static ThemeManager instance;
  return instance;
}

void ThemeManager::dropGone() { std::erase_if(observers_, [](const auto& entry) { return entry.expired(); }); }

void ThemeManager::addObserver(ThemeObserver& observer) {
  dropGone();
  observers_.push_back(observer.weakHandle());
}

void ThemeManager::removeObserver(ThemeObserver& observer) {
  std::erase_if(observers_, [&observer](const auto& entry) {
    const auto held = entry.lock();
    return !held || *held == &observer;
  });
}

void ThemeManager::notifyThemeChange() {
  dropGone();
  // A copy: an observer may add or remove observers while it is told.
  const auto entries = observers_;
  for (const auto& entry : entries) {
    if (const auto held = entry.lock()) (*held)->themeDidChange();
  }
}

}  // namespace marvokel::daemon
