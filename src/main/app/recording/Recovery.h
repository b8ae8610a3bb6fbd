#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <vector>

namespace marvokel::state {
struct AppContext;
}

// Recordings that ended without their hand-over: the app was killed or the
// session ended under it, so the bundle holds a movie (which plays up to its
// last fragment) but no project and no history entry. The launch looks for
// them in the recordings folder, makes each openable and lists it, once.
namespace marvokel::recording {

// How long a bundle's files must have stood unchanged before it counts as
// left: a recorder that is still finishing it (a daemon that outlived its
// app ends its files as it goes) keeps changing them.
inline constexpr std::chrono::seconds kLeftBundleSettleTime{5};

// What the recordings folder holds of one bundle.
struct BundleLook {
  bool has_movie = false;  // a non-empty recording.mov
  bool has_state = false;  // state.json: the hand-over (or the editor) made its project
  std::chrono::system_clock::time_point last_change{};  // newest change of its files
};

// "<name>.marvokel" folders (not links) directly in `folder`, each looked
// at. Blocking (file system).
std::vector<std::pair<std::filesystem::path, BundleLook>> look_at_bundles(const std::filesystem::path& folder);

// Left: a movie without a project, unchanged for the settle time at `now`.
bool is_left_bundle(const BundleLook& look, std::chrono::system_clock::time_point now);

// What one look takes of the bundles looked at.
struct LeftChoice {
  std::vector<std::filesystem::path> left;
  bool still_changing = false;  // some bundle may be left once it settles
};

// The left bundles among `looks` at `now`, passing by those in `in_hand`
// (this run records into them or hands them over: a paused recording writes
// nothing, and a stopped one stops changing before its project is written).
// Blocking (compares folders on the file system).
LeftChoice choose_left_bundles(const std::vector<std::pair<std::filesystem::path, BundleLook>>& looks,
                               const std::vector<std::filesystem::path>& in_hand,
                               std::chrono::system_clock::time_point now);

// Looks for left bundles on the background pool from now on; each one whose
// movie FFmpeg reads gets its history entry (unless the history names it
// already, or is off), dated when its movie last changed, and then its first
// project state (the state marks it done). Bundles still changing are looked
// at again once they may have settled. The open panel's recording and the
// bundles in hand are never taken. UI thread; returns at once.
void recover_left_recordings(state::AppContext& context);

}  // namespace marvokel::recording
