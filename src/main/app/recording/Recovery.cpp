#include "app/recording/Recovery.h"

#include <QTimer>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <utility>

#include "app/util/JobPool.h"
#include "app/config/ConfigDir.h"
#include "app/config/SettingsHandle.h"
#include "app/config/SettingsStore.h"
#include "app/history_store/HistoryFile.h"
#include "app/history_store/HistoryStore.h"
#include "app/recording/BundleFolder.h"
#include "app/recording/HandOver.h"
#include "app/recording/RecordingControl.h"
#include "app/state/AppContext.h"
#include "app/video/decoder/VideoProbe.h"
#include "app/video/project/ProjectPaths.h"
#include "app/video/tools/FfmpegTool.h"
#include "common/log/Log.h"

namespace marvokel::recording {
namespace {

namespace fs = std::filesystem;
using SystemClock = std::chrono::system_clock;

// Bundles still changing are looked at again this many times, once per settle time.
constexpr int kSettleRounds = 12;

SystemClock::time_point system_time(fs::file_time_type time) {
  return std::chrono::time_point_cast<SystemClock::duration>(std::chrono::file_clock::to_sys(time));
}

bool in_history(const std::vector<history_store::HistoryItem>& items, const fs::path& bundle) {
  return std::ranges::any_of(items, [&](const history_store::HistoryItem& item) {
    return fs::path(item.original_path) == bundle;
  });
}

struct Recovered {
  fs::path bundle;
  history_store::HistoryAddReport history;
};

struct RoundOutcome {
  fs::path folder;
  std::vector<Recovered> recovered;
  bool still_changing = false;  // some bundle may be left once it settles
};

bool same_folder(const fs::path& a, const fs::path& b) {
  if (a.lexically_normal() == b.lexically_normal()) return true;
  std::error_code error;
  return fs::equivalent(a, b, error) && !error;
}

// One left bundle: history entry first, then the project state, so that a
// crash between the two still lists it once (the next look finds the entry
// and only writes the state).
std::optional<Recovered> recover(const fs::path& bundle, const BundleLook& look, const config::SettingsConfig& settings) {
  const auto probe = decoder::probe_video(video::ffmpeg_path(), project::recording_path(bundle));
  if (!probe) {
    log::warning("recorder", "{} was left unfinished and its movie cannot be read", bundle.string());
    return std::nullopt;
  }
  const double duration = std::max(probe->duration, 0.0);
  Recovered recovered{bundle, {}};
  const fs::path config = config::config_dir();
  if (settings.history.enabled && !in_history(history_store::read_items_or_empty(config), bundle)) {
    recovered.history = history_store::add_to_history(
        config, recording_history_item(bundle, duration, look.last_change), settings.history);
  }
  write_first_project(bundle, first_project_state(duration, false), settings.recording.auto_zoom);
  log::info("recorder", "recovered {} ({:.1f} s)", bundle.string(), duration);
  return recovered;
}

// `recording`: the bundle the open panel records into, as the round began.
RoundOutcome look_for_left_recordings(const config::SettingsConfig& settings,
                                      const std::optional<fs::path>& recording,
                                      const std::shared_ptr<const state::BundlesInHand>& in_hand) {
  RoundOutcome outcome;
  outcome.folder = recordings_folder(settings.storage);
  // In hand before and after the look: a hand-over that ended in between
  // has written its project, one that began was the panel's recording.
  std::vector<fs::path> passed = in_hand->held();
  const auto now = SystemClock::now();
  const auto looks = look_at_bundles(outcome.folder);
  std::ranges::copy(in_hand->held(), std::back_inserter(passed));
  if (recording) passed.push_back(*recording);
  LeftChoice choice = choose_left_bundles(looks, passed, now);
  outcome.still_changing = choice.still_changing;
  for (const fs::path& bundle : choice.left) {
    const auto look = std::ranges::find(looks, bundle, &std::pair<fs::path, BundleLook>::first);
    if (auto recovered = recover(bundle, look->second, settings)) outcome.recovered.push_back(std::move(*recovered));
  }
  return outcome;
}

void schedule_round(state::AppContext& context, int rounds_left) {
  const auto handle = state::handles(context).settings;
  if (!handle) return;
  const config::SettingsConfig settings = handle->store()->snapshot();
  std::optional<fs::path> recording;
  if (const auto* panel = RecordingControl::find_open()) recording = panel->bundle_path();
  util::run_job([settings, recording, in_hand = std::shared_ptr<const state::BundlesInHand>(context.bundles_in_hand)] {
    return look_for_left_recordings(settings, recording, in_hand);
  })
      .then(context.continuations.get(), [&context, rounds_left](RoundOutcome outcome) {
        log::info("recorder", "looked for unfinished recordings in {}: {} recovered",
                  outcome.folder.string(), outcome.recovered.size());
        const HandOverPorts ports = complete_ports(context, {});
        for (const Recovered& recovered : outcome.recovered) {
          if (auto toast = history_store::report_prune_result(recovered.history, "recording"))
            ports.notify(toast->first, toast->second);
        }
        if (!outcome.still_changing || rounds_left <= 1) return;
        QTimer::singleShot(kLeftBundleSettleTime, context.continuations.get(),
                           [&context, rounds_left] { schedule_round(context, rounds_left - 1); });
      });
}

}  // namespace

std::vector<std::pair<fs::path, BundleLook>> look_at_bundles(const fs::path& folder) {
  std::vector<std::pair<fs::path, BundleLook>> found;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    const fs::path& bundle = entry.path();
    std::error_code kind_error;
    if (!project::is_bundle_path(bundle) || !fs::is_directory(entry.symlink_status(kind_error))) continue;
    BundleLook look;
    std::error_code member_error;
    for (const auto& member : fs::directory_iterator(bundle, member_error)) {
      std::error_code stat_error;
      const auto status = member.symlink_status(stat_error);
      if (stat_error) continue;
      const std::string name = member.path().filename().string();
      if (name == "state.json") look.has_state = true;
      if (!fs::is_regular_file(status)) continue;
      if (name == "recording.mov") look.has_movie = member.file_size(stat_error) > 0 && !stat_error;
      const auto changed = member.last_write_time(stat_error);
      if (!stat_error) look.last_change = std::max(look.last_change, system_time(changed));
    }
    found.emplace_back(bundle, look);
  }
  std::ranges::sort(found, {}, &std::pair<fs::path, BundleLook>::first);
  return found;
}

bool is_left_bundle(const BundleLook& look, SystemClock::time_point now) {
  return look.has_movie && !look.has_state && now - look.last_change >= kLeftBundleSettleTime;
}

LeftChoice choose_left_bundles(const std::vector<std::pair<fs::path, BundleLook>>& looks,
                               const std::vector<fs::path>& in_hand, SystemClock::time_point now) {
  LeftChoice choice;
  for (const auto& [bundle, look] : looks) {
    if (!look.has_movie || look.has_state) continue;
    if (std::ranges::any_of(in_hand, [&](const fs::path& held) { return same_folder(held, bundle); })) continue;
    if (is_left_bundle(look, now)) choice.left.push_back(bundle);
    else choice.still_changing = true;
  }
  return choice;
}

void recover_left_recordings(state::AppContext& context) { schedule_round(context, kSettleRounds); }

}  // namespace marvokel::recording
