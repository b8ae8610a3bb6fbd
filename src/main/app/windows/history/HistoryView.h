#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QRect>
#include <QRectF>

#include "app/history_store/HistoryItem.h"
#include "app/history_store/HistoryStore.h"

// The history window's pure rules: which entries show and in what order,
// relative times, column and thumbnail sizes, keyboard moves, placement and
// the texts its actions report. No widgets here.
namespace marvokel::history_window {

using history_store::HistoryItem;

enum class HistoryFilter : std::uint8_t { All, Screenshots, Videos };

// Stored names: "all", "screenshot", "video"; anything unknown reads as All.
HistoryFilter filter_from_name(std::string_view name);
std::string_view filter_name(HistoryFilter filter);

// The entries passing the filter, in index order, reversed for oldest first.
std::vector<HistoryItem> visible_items(const std::vector<HistoryItem>& items, HistoryFilter filter, bool sort_oldest);

// "Just now", "1 minute ago", "{} minutes ago", ... against now_ms.
std::string relative_time(std::int64_t timestamp_ms, std::int64_t now_ms);

struct GridColumns {
  int count = 1;
  double width = 0;
};

// Two columns when each gets at least 60 px of the viewport width less
// padding and gap (snapped to device pixels at `scale`), else one.
GridColumns grid_columns(double viewport_width, double scale);

struct RowThumbnail {
  double width = 80;
  double height = 48;
  bool compact = false;  // thumbnail above the text
};
RowThumbnail row_thumbnail(double viewport_width);

// The card's width in the grid: the column width with two columns, else the
// content width less 8.
double card_width(const GridColumns& columns, double viewport_width, double scale);

// The selection after a move by `step`, or none when nothing is visible.
std::optional<std::size_t> moved_selection(std::size_t selected, long step, std::size_t count);

// Where the window opens: on the display holding the anchor's centre (else
// the first), min(400, visible width) x min(500, visible height), 8 px below
// the anchor or centred. `displays` are visible areas in screen coordinates.
std::optional<QRect> placement(const std::vector<QRect>& displays, std::optional<QRectF> anchor, int width = 400,
                               int height = 500);

using Toast = std::pair<std::string, std::string>;

// The toast after deleting one entry, if any: a plain removal shows none.
std::optional<Toast> delete_toast(const history_store::HistoryDeleteOutcome& outcome);

// The toasts after Clear All (read error, incomplete, write failed, recovery copy).
std::vector<Toast> clear_toasts(const std::expected<history_store::ClearAllOutcome, std::string>& outcome);

}  // namespace marvokel::history_window
