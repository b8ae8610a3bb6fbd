#include "app/windows/video_editor/commands/ExportProgress.h"

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "common/text/Ascii.h"

namespace marvokel::video_editor {

std::uint32_t progress_permille(double fraction) {
  const double scaled = fraction * 1000.0;
  if (!(scaled > 0)) return 0;
  if (scaled >= static_cast<double>(std::numeric_limits<std::uint32_t>::max()))
    return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(scaled);
}

float ease_shown_progress(float shown, float read) {
  if (std::fabs(read - shown) < 0.001f) return read;
  return shown + (read - shown) * static_cast<float>(kShownProgressEase);
}

std::optional<double> remaining_estimate(std::optional<double> previous, std::optional<double> elapsed, float read) {
  if (!elapsed || read <= kEstimateFromProgress) return std::nullopt;
  double estimate = std::max(*elapsed / static_cast<double>(read) - *elapsed, 0.0);
  if (previous) estimate = *previous + (estimate - *previous) * kRemainingEase;
  return estimate;
}

std::string export_duration_text(double seconds) {
  const double rounded = std::round(seconds);
  const std::uint64_t whole = rounded > 0 ? static_cast<std::uint64_t>(rounded) : 0;
  if (whole < 60) return fmt::format("{}s", whole);
  return fmt::format("{}m {}s", whole / 60, whole % 60);
}

std::uint64_t whole_seconds_since(std::optional<SteadyTime> since, SteadyTime now) {
  if (!since || now < *since) return 0;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(now - *since).count());
}

bool recent(std::optional<SteadyTime> at, SteadyTime now, std::chrono::seconds window) {
  if (!at) return false;
  return whole_seconds_since(at, now) < static_cast<std::uint64_t>(window.count());
}

std::uint64_t remaining_whole_seconds(double estimate) {
  if (!(estimate > 0)) return 0;
  const double rounded = std::round(estimate);
  if (rounded >= static_cast<double>(std::numeric_limits<std::uint64_t>::max()))
    return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(rounded);
}

std::filesystem::path gif_output_path(const std::filesystem::path& chosen) {
  const std::string extension = chosen.extension().string();
  if (text::equals_ignoring_ascii_case(extension, ".gif")) return chosen;
  auto result = chosen;
  result.replace_extension("gif");
  return result;
}

}  // namespace marvokel::video_editor
