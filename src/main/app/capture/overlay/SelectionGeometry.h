#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include <QPointF>
#include <QRectF>
#include <Qt>

// The arithmetic of the area overlay's selection: pointer mapping, the
// eight resize handles, drag updates and the numbers the overlay draws. All
// positions are view coordinates (logical pixels, origin at the display's
// top left) unless a name says global.
namespace marvokel::capture::geometry {

// The active drag: idle, drawing a new selection from an anchor, moving with
// a grab offset, or resizing with a handle.
enum class DragMode : std::uint8_t { Drawing = 0, Moving = 1, Resizing = 2, Idle = 255 };

// Clockwise from the top-left corner.
enum class Handle : std::uint8_t { TopLeft, Top, TopRight, Right, BottomRight, Bottom, BottomLeft, Left };

// A side or corner never gets closer than this to its opposite while resizing.
inline constexpr double kMinResizeExtent = 20;
// A freshly drawn selection of this width or height, or less, is dropped.
inline constexpr double kMinNewSelection = 10;
// Confirming needs at least this in both directions.
inline constexpr double kMinConfirmExtent = 4;

struct Drag {
  DragMode mode = DragMode::Idle;
  Handle handle = Handle::TopLeft;
  QPointF anchor;  // the anchor while drawing, the grab offset while moving
};

// Snaps a pointer within the last device pixel to the far edge, then clamps
// it into the display.
QPointF map_pointer(QPointF point, QSizeF display, double scale);

// The handle under `point`, corners first.
std::optional<Handle> hit_handle(const QRectF& selection, QPointF point);

// Inside the selection, edges included.
bool inside_selection(const QRectF& selection, QPointF point);

// The selection after the drag has reached `point` (already mapped).
QRectF update_drag(const Drag& drag, const QRectF& selection, QPointF point, QSizeF display);

Qt::CursorShape resize_cursor(Handle handle);
// The cursor over an idle selection (none: crosshair).
Qt::CursorShape hover_cursor(const std::optional<QRectF>& selection, QPointF point);

// Half away from zero, saturating to the i32 range, NaN giving 0.
std::int32_t round_i32(double value);
std::int32_t saturating_sub(std::int32_t a, std::int32_t b);

struct GlobalRect {
  std::int32_t x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const GlobalRect&, const GlobalRect&) = default;
};
// The selection in global coordinates: its edges rounded, so that adjacent
// selections neither overlap nor leave a gap.
GlobalRect global_rect(const QRectF& selection, QPointF display_origin);

// Device-pixel snapping: v * scale rounded with halves toward zero, / scale.
double snap(double value, double scale);
QRectF snap_rect(const QRectF& rect, double scale);
// One device pixel in logical units.
double device_pixel(double scale);

// "{} × {}" with the rounded width and height.
std::string size_label_text(const QRectF& selection);

// Where the size label's box goes: its top-left corner for a label of
// `label` size, in a window `window_height` high.
QPointF size_label_position(const QRectF& selection, QSizeF label, double window_height);

// The twelve handle bars, relative to the view.
std::array<QRectF, 12> handle_bars(const QRectF& selection);

// The four dimming bands around a selection inside a view of `size`.
std::array<QRectF, 4> dimming_bands(const QRectF& selection, QSizeF size);

}  // namespace marvokel::capture::geometry
