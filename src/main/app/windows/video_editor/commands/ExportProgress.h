#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

// The figures the editor shows while an export runs, and the small rules
// around starting and finishing one.
namespace marvokel::video_editor {

using SteadyTime = std::chrono::steady_clock::time_point;

// The window reads the export's progress cell this often.
inline constexpr std::chrono::milliseconds kExportProgressInterval{100};
// "Export Complete" stays this long after a successful export.
inline constexpr std::chrono::seconds kExportCompleteShown{3};
// "Copied" / the check icon stays this long after a copy.
inline constexpr std::chrono::seconds kCopiedShown{2};
// How far the shown progress moves towards the read one per tick.
inline constexpr double kShownProgressEase = 0.28346872;
// How far a new remaining-time estimate moves the old one.
inline constexpr double kRemainingEase = 0.1;
// Below this progress the remaining time is not estimated.
inline constexpr float kEstimateFromProgress = 0.05f;

// fraction x 1000 for the progress cell: truncated, negative as 0,
// saturating at the 32-bit maximum (NaN as 0).
std::uint32_t progress_permille(double fraction);

// The shown progress one tick later, easing towards `read`.
float ease_shown_progress(float shown, float read);

// The remaining seconds after `elapsed` seconds at progress `read`; none up
// to 5 %; smoothed against the previous estimate when there is one.
std::optional<double> remaining_estimate(std::optional<double> previous, std::optional<double> elapsed, float read);

// "{}s" below a minute, else "{}m {}s", of the seconds rounded half away
// from zero (negative as 0).
std::string export_duration_text(double seconds);

// Whole seconds since `since` (0 without a start or for a start ahead).
std::uint64_t whole_seconds_since(std::optional<SteadyTime> since, SteadyTime now);
// Fewer than `window` whole seconds have passed since `at` (none: no).
bool recent(std::optional<SteadyTime> at, SteadyTime now, std::chrono::seconds window);

// The estimate as whole seconds: half away from zero, negative as 0,
// saturating at the 64-bit maximum.
std::uint64_t remaining_whole_seconds(double estimate);

// A GIF export's output: the chosen path unless its extension is "gif" in
// any letter case, else the path with its extension replaced by "gif".
std::filesystem::path gif_output_path(const std::filesystem::path& chosen);

}  // namespace marvokel::video_editor
