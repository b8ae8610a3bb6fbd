#include "app/system/native/WindowNumber.h"

#include <QWidget>
#include <QWindow>

#include <limits>

namespace marvokel::native {

std::optional<std::uint32_t> window_number_of(const QWidget* widget) {
  if (!widget) return std::nullopt;
  const QWidget* window = widget->window();
  // internalWinId never creates a native window, unlike winId.
  if (!window->windowHandle() || !window->testAttribute(Qt::WA_WState_Created)) return std::nullopt;
  const WId id = window->internalWinId();
  if (id == 0 || id > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return static_cast<std::uint32_t>(id);
}

}  // namespace marvokel::native
