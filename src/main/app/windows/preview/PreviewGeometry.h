#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include <QRectF>
#include <QSizeF>

#include "platform/Displays.h"

// Where the capture preview and its cards stand. Pure arithmetic, in points:
// screen rectangles are root-window coordinates (origin at the top left of the
// desktop, y downwards); card positions are relative to the card column.
namespace marvokel::preview {

inline constexpr double kCardWidth = 200;
inline constexpr double kCardHeight = 140;
inline constexpr double kCardRadius = 8;
inline constexpr double kSlotPitch = 152;     // a card and the 12-point gap below it
inline constexpr double kColumnHeight = 604;  // four slots
inline constexpr double kWindowWidth = 208;
inline constexpr double kCardInset = 4;       // card edge to window edge
inline constexpr double kScreenMargin = 24;   // card edge to the visible area's edge
inline constexpr int kMaxLiveCards = 4;
// Used when no display is connected.
inline constexpr QRectF kFallbackArea{0, 0, 1920, 1080};

enum class PreviewCorner : std::uint8_t { TopLeft, TopRight, BottomLeft, BottomRight };

// Only the three exact lower-case words pick another corner; every other
// text is bottom-right.
PreviewCorner parse_corner(std::string_view text);
bool is_bottom(PreviewCorner corner);
bool is_left(PreviewCorner corner);

// The display the preview goes to: the one with `display_id` when it is
// connected, else the primary, else the first; none without displays.
const platform::Display* choose_display(std::span<const platform::Display> displays,
                                        std::optional<std::int64_t> display_id);

struct WindowPlacement {
  QRectF bounds;
  std::optional<std::uint32_t> display_id;
};

// The window for `count` cards in the corner of `area` (a display's visible
// area), clamped into the area when the area is not empty.
QRectF place_in_area(const QRectF& area, PreviewCorner corner, int count);

// The display choice plus place_in_area; the fallback area without displays.
WindowPlacement place_window(std::span<const platform::Display> displays, std::optional<std::int64_t> display_id,
                             PreviewCorner corner, int count);

// Height of the used part of the column for `count` cards (at most four):
// 8 for none.
double used_column_height(int count);

// How far the 604-point column is shifted up so the used slots fill a
// window whose content is `content_height` tall: only in a bottom corner.
double column_shift(PreviewCorner corner, double content_height);

// Slot of the j-th live card (0 for the oldest); its top in the column.
int slot_of(PreviewCorner corner, int live_index);
double slot_top(int slot);

// The card's rectangle in the visible part of a scrolling column; none while
// the column does not scroll or the card has not been drawn. `scroll_offset`
// is how far the content moved: negative once scrolled down or right.
std::optional<QRectF> stack_anchor(bool scrolling, std::optional<double> layout_y, QPointF scroll_offset,
                                   PreviewCorner corner, int card_count);

// Whether a card lies wholly outside the visible content.
bool card_out_of_view(bool scrolling, const std::optional<QRectF>& anchor, QSizeF content_size);

// Animation curves (ease-out), from stored instants.
inline constexpr std::chrono::milliseconds kAppearDuration{150};
inline constexpr std::chrono::milliseconds kSlideDuration{120};
inline constexpr std::chrono::milliseconds kLeaveDuration{100};
inline constexpr std::chrono::milliseconds kEmphasisDuration{200};  // one full unit of hover emphasis
inline constexpr std::chrono::milliseconds kDoneCheckDuration{300};
inline constexpr double kSlideEpsilon = 1.1920929e-7;

// Elapsed over duration, clamped to 0..1.
double progress(std::chrono::steady_clock::duration elapsed, std::chrono::steady_clock::duration duration);
double ease_out(double p);
double appear_value(std::chrono::steady_clock::duration since_created);
double leave_value(double leave_from, std::chrono::steady_clock::duration since_leave);

// A running slide between two tops.
struct Slide {
  std::chrono::steady_clock::time_point started;
  std::chrono::milliseconds duration{0};
  double from = 0;
  double to = 0;
  double position(std::chrono::steady_clock::time_point now) const;
  bool running(std::chrono::steady_clock::time_point now) const { return now - started < duration; }
};

// Hover emphasis one step toward `target` at one unit per 200 ms.
double step_emphasis(double emphasis, double target, std::chrono::steady_clock::duration elapsed);

}  // namespace marvokel::preview
