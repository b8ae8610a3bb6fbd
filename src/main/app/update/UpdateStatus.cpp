#include "app/update/UpdateStatus.h"

#include <algorithm>
#include <cmath>

namespace marvokel::update {

UpdateStatus UpdateStatus::failed(std::string message) {
  UpdateStatus status;
  status.kind = Kind::Failed;
  status.message = std::move(message);
  return status;
}

UpdateStatus UpdateStatus::of(Kind kind) {
  UpdateStatus status;
  status.kind = kind;
  return status;
}

std::optional<std::string> TraySummary::available_version() const {
  if (kind == Kind::Available || kind == Kind::Ready) return version;
  return std::nullopt;
}

std::optional<TraySummary> tray_summary(const UpdateStatus& status) {
  using K = UpdateStatus::Kind;
  switch (status.kind) {
    case K::Available: return TraySummary{TraySummary::Kind::Available, status.version, 0};
    case K::Ready: return TraySummary{TraySummary::Kind::Ready, status.version, 0};
    case K::Downloading: {
      const double percent = std::round(double(status.progress) * 100.0);
      const double clamped = std::isnan(percent) ? 0.0 : std::clamp(percent, 0.0, 100.0);
      return TraySummary{TraySummary::Kind::Downloading, {}, static_cast<std::uint8_t>(clamped)};
    }
    default: return std::nullopt;
  }
}

bool tray_summary_changed(const std::optional<TraySummary>& stored, const std::optional<TraySummary>& next) {
  using K = TraySummary::Kind;
  if (!stored && !next) return false;
  if (!stored || !next) return true;
  if (stored->kind == K::Available && next->kind == K::Downloading && next->percent < 10) return false;
  if (stored->kind != next->kind) return true;
  if (next->kind == K::Downloading) return stored->percent / 10 != next->percent / 10;
  return stored->version != next->version;
}

bool check_allowed(const UpdateStatus& status) {
  using K = UpdateStatus::Kind;
  return status.kind == K::Idle || status.kind == K::UpToDate || status.kind == K::Available ||
         status.kind == K::Failed;
}

}  // namespace marvokel::update
