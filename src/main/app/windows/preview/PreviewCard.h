#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include <QImage>

#include "app/windows/preview/PreviewGeometry.h"

namespace marvokel::preview {

using Clock = std::chrono::steady_clock;

enum class CardPhase : std::uint8_t { Live, Leaving };

struct PlaybackState;

// Dropping the card's token stops a thumbnail load that has not started yet;
// the load holds only a weak reference to it.
struct ThumbnailCancel {};

// Shared between a card and its auto-dismiss timers: any increment kills
// the running timer.
using Generation = std::shared_ptr<std::atomic<std::uint64_t>>;

// One capture in the preview, identified by its id, never by its index.
// Lives in the window's card list; UI thread only, except the shared atomics.
struct PreviewCard {
  std::filesystem::path path;  // the saved file, or the recording bundle folder
  std::optional<double> layout_y;  // current top in the column, from the first draw
  CardPhase phase = CardPhase::Live;
  bool leave_keep_emphasis = false;
  double leave_emphasis = 0;
  Clock::time_point leave_started{};
  double leave_from = 0;
  Clock::time_point created{};
  std::optional<Clock::time_point> emphasis_tick;
  std::optional<Clock::time_point> done_since;
  std::optional<Slide> slide;
  Generation generation = std::make_shared<std::atomic<std::uint64_t>>(0);
  std::uint64_t id = 0;
  std::optional<QImage> thumbnail;  // 200x140
  std::shared_ptr<ThumbnailCancel> thumbnail_cancel;
  std::uint64_t load_counter = 0;
  std::shared_ptr<std::atomic<bool>> export_cancel;
  std::optional<QImage> backdrop;  // the thumbnail blurred
  std::shared_ptr<std::atomic<std::uint64_t>> export_progress;
  std::shared_ptr<PlaybackState> playback;  // a recording card's live preview while it runs
  double emphasis = 0;
  bool is_recording = false;
  bool thumbnail_loading = true;
  bool hovered = false;
  bool transfer_busy = false;
  bool deleting = false;
  bool copying = false;
  bool saving = false;
  bool out_of_view = false;

  bool live() const { return phase == CardPhase::Live; }
  // An action runs, the file is still being saved or the done check shows.
  bool busy() const { return saving || transfer_busy || deleting || copying || done_since.has_value(); }
};

// The process-wide card id: starts at 1; each card takes the value before
// the increment.
std::uint64_t next_card_id();

// A screenshot card as a new capture makes it: still loading its picture,
// saving while a completion signal is outstanding.
PreviewCard screenshot_card(std::uint64_t id, std::filesystem::path path, bool saving, Clock::time_point now);

// A recording card as the end of a recording makes it.
PreviewCard recording_card(std::uint64_t id, std::filesystem::path bundle, Clock::time_point now);

}  // namespace marvokel::preview
