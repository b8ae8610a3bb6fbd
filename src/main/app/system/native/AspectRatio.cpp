#include "app/system/native/AspectRatio.h"

#include <xcb/xcb.h>
#include <xcb/xcb_icccm.h>

#include <QGuiApplication>
#include <QWidget>

#include <cmath>
#include <cstdlib>
#include <optional>

namespace marvokel::native {
namespace {

xcb_connection_t* connection() {
  auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

// The hint's integer ratio: both sides scaled to keep three decimals.
std::pair<std::int32_t, std::int32_t> ratio_of(double width, double height) {
  constexpr double kScale = 1000;
  return {static_cast<std::int32_t>(std::lround(width * kScale)),
          static_cast<std::int32_t>(std::lround(height * kScale))};
}

}  // namespace

void set_content_aspect_ratio(QWidget* window, double width, double height) {
  xcb_connection_t* conn = connection();
  if (!window || !conn || !(width > 0) || !(height > 0) || !window->windowHandle()) return;
  const auto id = static_cast<xcb_window_t>(window->winId());
  xcb_size_hints_t hints{};
  // Keep what Qt wrote (position, minimum size) and add the aspect.
  xcb_generic_error_t* error = nullptr;
  if (!xcb_icccm_get_wm_normal_hints_reply(conn, xcb_icccm_get_wm_normal_hints(conn, id), &hints, &error))
    hints = {};
  std::free(error);
  const auto [num, den] = ratio_of(width, height);
  xcb_icccm_size_hints_set_aspect(&hints, num, den, num, den);
  xcb_icccm_set_wm_normal_hints(conn, id, &hints);
  xcb_flush(conn);
}

std::optional<AspectHint> read_aspect_hint(const QWidget* window) {
  xcb_connection_t* conn = connection();
  if (!window || !conn || !window->windowHandle()) return std::nullopt;
  const auto id = static_cast<xcb_window_t>(window->winId());
  xcb_size_hints_t hints{};
  xcb_generic_error_t* raw_error = nullptr;
  const bool got = xcb_icccm_get_wm_normal_hints_reply(conn, xcb_icccm_get_wm_normal_hints(conn, id), &hints,
                                                       &raw_error);
  std::free(raw_error);
  if (!got || !(hints.flags & XCB_ICCCM_SIZE_HINT_P_ASPECT)) return std::nullopt;
  return AspectHint{hints.min_aspect_num, hints.min_aspect_den, hints.max_aspect_num, hints.max_aspect_den};
}

}  // namespace marvokel::native
