// The editor window's audio: music sessions and retention records, the
// recording's own audio tracks, and the "Add Music" command.
#include <QPointer>

#include <unistd.h>

#include <atomic>
#include <set>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "app/system/Dialog.h"
#include "app/system/Notification.h"
#include "app/util/JobPool.h"
#include "app/video/keyboard_audio/ClickTrack.h"
#include "app/video/music_retention/MusicRetention.h"
#include "app/video/project/ProjectPaths.h"
#include "app/windows/video_editor/VideoEditorWindow.h"
#include "app/windows/video_editor/audio/AddMusic.h"
#include "app/windows/video_editor/model/AudioTrackList.h"
#include "common/log/Log.h"

namespace marvokel::video_editor {

struct VideoEditorWindow::MusicSessionHold {
  music_retention::MusicSession session;
};

std::expected<std::shared_ptr<VideoEditorWindow::MusicSessionHold>, std::string>
VideoEditorWindow::open_music_session(const std::filesystem::path& bundle) {
  auto session = music_retention::register_session(bundle);
  if (!session) return std::unexpected(session.error().message);
  // Opening collects right away, with this editor's own session.
  music_retention::collect_unreferenced_music(bundle, session->session_path);
  return std::make_shared<MusicSessionHold>(MusicSessionHold{std::move(*session)});
}

void VideoEditorWindow::move_music_session(const std::filesystem::path& new_bundle) {
  if (!music_session_ || !document_->recording_path() || !project::bundle_dir(*document_->recording_path())) return;
  auto& session = music_session_->session;
  if (!session.session_path.has_filename()) return;
  session.session_path = new_bundle / music_retention::kSessionsFolder / session.session_path.filename();
  session.project_dir = new_bundle;
}

void VideoEditorWindow::end_music_session(bool saved) {
  const std::shared_ptr<MusicSessionHold> hold = std::exchange(music_session_, nullptr);
  if (!hold || !saved) return;
  const music_retention::MusicSession& session = hold->session;
  if (::unlink(session.session_path.c_str()) != 0) return;
  (void)music_retention::sync_path(session.session_path.parent_path());
  if (!music_retention::has_retained_music(session.project_dir)) return;
  // The window is gone by the time it runs: it works on the bundle's files only.
  util::job_pool()->start(
      [bundle = session.project_dir] { music_retention::collect_unreferenced_music(bundle, std::nullopt); });
}

void VideoEditorWindow::record_retained_music(const std::vector<model::MusicTrack>& previous) {
  if (!document_->recording_path()) return;
  std::set<std::string> current;
  for (const auto& track : document_->state().music_tracks)
    if (track.source == "music") current.insert(track.file_name);
  std::set<std::string> handled;
  for (const auto& track : previous) {
    if (track.source != "music" || current.contains(track.file_name) || !handled.insert(track.file_name).second)
      continue;
    if (auto recorded = music_retention::record_retained_music(*document_->recording_path(), track.file_name); !recorded)
      log::error("video-editor", "could not record retained music: {}", recorded.error().message);
  }
}

void VideoEditorWindow::prepare_audio_rows(const std::filesystem::path& recording) {
  // Part of the state from here on, saved with it.
  document_->change_outside_history(
      [&](model::VideoEditorState& s) { add_recording_audio_tracks(s, recording, false); }, false);
}

void VideoEditorWindow::add_music() {
  if (!document_->recording_path() || file_dialog_open_) return;
  file_dialog_open_ = true;
  AddMusicPayload payload{*document_->recording_path(), playback_->playhead(), std::nullopt};
  auto chosen = dialog::choose_file(this, QString::fromLatin1(kAddMusicTitle.data(), kAddMusicTitle.size()),
                                    dialog::name_filter(kAddMusicFilterName, kAddMusicExtensions));
  QPointer<VideoEditorWindow> window(this);
  chosen.then(this, [window, payload](std::optional<std::filesystem::path> path) mutable {
    if (!window) return;
    payload.chosen = std::move(path);
    window->finish_add_music(std::move(payload));
  });
}

void VideoEditorWindow::finish_add_music(AddMusicPayload payload) {
  file_dialog_open_ = false;
  if (!payload.chosen) {
    notify();
    return;
  }
  auto imported = import_music_file(payload.recording_path, *payload.chosen, payload.playhead, document_->state().music_tracks);
  if (!imported) {
    notification::notify_video(kAddMusicFailedTitle, imported.error());
    return;
  }
  preview_audio::invalidate_track(playback_->preview_audio(), imported->stored_path);
  document_->set_selection(ItemSelection{TrackKind::Music, imported->clip.id});
  model::MusicTrack clip = std::move(imported->clip);
  document_->edit_state([&clip](model::VideoEditorState& state) { state.music_tracks.push_back(std::move(clip)); });
}

void VideoEditorWindow::toggle_keyboard_demo() {
  if (keyboard_demo_stop_) {
    keyboard_demo_stop_->store(true);
    keyboard_demo_stop_.reset();
    notify();
    return;
  }
  auto stop = std::make_shared<std::atomic<bool>>(false);
  keyboard_demo_stop_ = stop;
  // The demo ends by itself or when the flag is set; nothing waits for it.
  std::thread(keyboard_audio::play_demo, document_->state().audio_style.keyboard_sound_type, std::move(stop)).detach();
  notify();
}

}  // namespace marvokel::video_editor
