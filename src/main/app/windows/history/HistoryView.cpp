#include "app/windows/history/HistoryView.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace marvokel::history_window {
namespace {

// Rounds x·scale to a whole device pixel (halves towards zero) and back.
double snap(double x, double scale) {
  double device = x * scale;
  double rounded = std::trunc(device);
  double fraction = std::abs(device - rounded);
  if (fraction > 0.5) rounded += device > 0 ? 1 : -1;
  return rounded / scale;
}

constexpr double kPadding = 12;

}  // namespace

HistoryFilter filter_from_name(std::string_view name) {
  if (name == "screenshot") return HistoryFilter::Screenshots;
  if (name == "video") return HistoryFilter::Videos;
  return HistoryFilter::All;
}

std::string_view filter_name(HistoryFilter filter) {
  switch (filter) {
    case HistoryFilter::Screenshots: return "screenshot";
    case HistoryFilter::Videos: return "video";
    case HistoryFilter::All: break;
  }
  return "all";
}

std::vector<HistoryItem> visible_items(const std::vector<HistoryItem>& items, HistoryFilter filter, bool sort_oldest) {
  std::vector<HistoryItem> out;
  for (const auto& item : items) {
    bool pass = filter == HistoryFilter::All ||
                (filter == HistoryFilter::Screenshots && item.kind == history_store::HistoryItemKind::Screenshot) ||
                (filter == HistoryFilter::Videos && item.kind == history_store::HistoryItemKind::Video);
    if (pass) out.push_back(item);
  }
  if (sort_oldest) std::reverse(out.begin(), out.end());
  return out;
}

std::string relative_time(std::int64_t timestamp_ms, std::int64_t now_ms) {
  const std::int64_t age = now_ms - timestamp_ms;
  const std::int64_t a = std::max<std::int64_t>(age, 0);
  if (a < 60'000) return "Just now";
  if (a < 120'000) return "1 minute ago";
  if (a < 3'600'000) return fmt::format("{} minutes ago", a / 60'000);
  if (a < 7'200'000) return "1 hour ago";
  if (a < 86'400'000) return fmt::format("{} hours ago", a / 3'600'000);
  if (a < 172'800'000) return "1 day ago";
  return fmt::format("{} days ago", a / 86'400'000);
}

GridColumns grid_columns(double viewport_width, double scale) {
  const double padding = snap(kPadding, scale);
  const double content = snap(viewport_width, scale) - 2 * padding;
  const double room = content - padding;
  const double device = std::floor(std::round(room * scale) / 2);
  double column = std::max(device / scale, 0.0);
  if (2 * snap(column, scale) > room) column = std::max(device - 1, 0.0) / scale;
  if (column >= 60) return {2, column};
  return {1, std::max(content, 0.0)};
}

RowThumbnail row_thumbnail(double viewport_width) {
  RowThumbnail out;
  if (viewport_width >= 320) {
    out.width = 80;
  } else {
    const double v = std::max(viewport_width - 40, 0.0);
    if (v < 158) {
      out.compact = true;
      out.width = std::min(v, 80.0);
    } else {
      out.width = std::min(std::max(v - 102, 0.0), 80.0);
    }
  }
  out.height = out.width * 48 / 80;
  return out;
}

double card_width(const GridColumns& columns, double viewport_width, double scale) {
  if (columns.count == 2) return columns.width;
  const double content = snap(viewport_width, scale) - 2 * snap(kPadding, scale);
  return std::max(content - 8, 0.0);
}

std::optional<std::size_t> moved_selection(std::size_t selected, long step, std::size_t count) {
  if (count == 0) return std::nullopt;
  const long last = static_cast<long>(count) - 1;
  return static_cast<std::size_t>(std::clamp(static_cast<long>(selected) + step, 0L, last));
}

std::optional<QRect> placement(const std::vector<QRect>& displays, std::optional<QRectF> anchor, int width, int height) {
  if (displays.empty()) return std::nullopt;
  const QRect* display = &displays.front();
  if (anchor) {
    const QPointF centre = anchor->center();
    for (const auto& d : displays)
      if (QRectF(d).contains(centre)) {
        display = &d;
        break;
      }
  }
  const int W = display->width(), H = display->height();
  const int w = std::min(width, W), h = std::min(height, H);
  int dx = 0, dy = 0;
  if (anchor) {
    const int M = std::max(W - w - 8, 0);
    dx = std::clamp(static_cast<int>(std::lround(anchor->center().x() - display->x() - w / 2.0)), std::min(8, M), M);
    dy = std::clamp(static_cast<int>(std::lround(anchor->bottom() - display->y() + 8)), 0, std::max(H - h - 8, 0));
  } else {
    dx = std::max(static_cast<int>(std::lround((W - w) / 2.0)), 0);
    dy = std::max(static_cast<int>(std::lround((H - h) / 2.0)), 0);
  }
  return QRect(display->x() + dx, display->y() + dy, w, h);
}

std::optional<Toast> delete_toast(const history_store::HistoryDeleteOutcome& outcome) {
  using Kind = history_store::HistoryDeleteOutcome::Kind;
  switch (outcome.kind) {
    case Kind::Removed: return std::nullopt;
    case Kind::RemovedWithRecoveryCopy:
      return Toast{"History recovery copy remains",
                   fmt::format("Could not remove the saved recovery copy at {}", outcome.recovery_path)};
    case Kind::PersistFailed:
      return Toast{"History update failed",
                   fmt::format("The capture was deleted. Its history entry may return after restart. {}", outcome.error)};
    case Kind::CleanupFailed:
    case Kind::LoadFailed:
    case Kind::NotFound: break;
  }
  return Toast{"Delete failed", "The capture could not be deleted"};
}

std::vector<Toast> clear_toasts(const std::expected<history_store::ClearAllOutcome, std::string>& outcome) {
  if (!outcome)
    return {{"Clear history failed",
             fmt::format("History could not be read. No captures were deleted. {}", outcome.error())}};
  std::vector<Toast> out;
  const std::size_t n = outcome->retained_count;
  if (outcome->written) {
    if (n > 0) out.push_back({"Clear history incomplete", fmt::format("{} capture(s) could not be deleted. ", n)});
  } else {
    std::string body = n > 0 ? fmt::format("{} capture(s) could not be deleted. ", n) : std::string();
    body += fmt::format("Deleted captures may return in history after restart: {}.", outcome->persist_error.value_or(""));
    out.push_back({"History update failed", body});
  }
  if (outcome->recovery_path)
    out.push_back({"History recovery copy remains",
                   fmt::format("Could not remove the saved recovery copy at {}", *outcome->recovery_path)});
  return out;
}

}  // namespace marvokel::history_window
