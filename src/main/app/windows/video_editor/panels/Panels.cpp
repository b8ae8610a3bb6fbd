#include "app/windows/video_editor/panels/Panels.h"

#include "app/config/SettingsHandle.h"
#include "app/config/SettingsStore.h"
#include "app/state/AppContext.h"
#include "app/theme/Theme.h"
#include "app/video/audio/AudioSources.h"
#include "app/video/audio/TrackTiming.h"
#include "app/video/export/ExportSizing.h"
#include "app/video/tools/FfmpegTool.h"
#include "app/windows/video_editor/model/AudioTrackList.h"
#include "app/windows/video_editor/VideoEditorWindow.h"
#include "app/windows/video_editor/panels/PanelKit.h"

namespace marvokel::panels {

namespace {

// What the export of the window's project writes, as the export job decides it.
ExportOutputFacts output_facts(const video_editor::VideoEditorWindow& window) {
  const model::VideoEditorState& state = window.document().state();
  const model::ExportSettings& settings = state.export_settings;
  ExportOutputFacts facts;
  facts.gif = settings.format == "gif";
  facts.frame_rate = video_export::parse_frame_rate(settings.frame_rate);
  if (const auto canvas = window.playback().video_size()) {
    std::error_code error;
    const auto kind = !facts.gif ? video_export::ExportedKind::mp4
                      : std::filesystem::is_regular_file(video::ffmpeg_path(), error)
                          ? video_export::ExportedKind::gif_through_ffmpeg
                          : video_export::ExportedKind::gif_direct;
    const auto size = video_export::exported_file_size(
        static_cast<std::uint32_t>(std::max(canvas->width(), 1)), static_cast<std::uint32_t>(std::max(canvas->height(), 1)),
        settings.resolution, kind, video_export::gif_width_for_resolution(settings.resolution));
    facts.size = std::pair(size.width, size.height);
  }
  if (const auto& recording = window.document().recording_path()) {
    const auto sources = audio::find_audio_sources(*recording);
    for (const audio::AudioTrack& track :
         video_editor::build_audio_tracks(state, sources, state.source_duration.value_or(window.document().edited_duration()))) {
      if (!(audio::track_volume(track.kind, state) > 0)) continue;
      facts.sound = true;
      if (auto sound = window.playback().source_sound(track.path)) facts.sources.push_back(*sound);
    }
  }
  return facts;
}

}  // namespace

QWidget* render_export_panel(video_editor::VideoEditorWindow& window, bool exporting, float export_progress,
                             state::AppContext& context) {
  const auto settings = state::handles(context).settings;
  const bool cloud_configured = settings && settings->store()->snapshot().cloud.upload_available();
  ExportPanelModel model = video_editor::export_panel_model(window.commands().export_state(), window.document().state().export_settings,
                                                            cloud_configured, std::chrono::steady_clock::now());
  model.exporting = exporting;
  model.progress = export_progress;
  const ExportOutputFacts facts = output_facts(window);
  model.output_summary = export_output_summary(facts);
  model.output_note = export_output_note(facts);
  model.output_size = export_output_size(facts);

  QPointer<video_editor::VideoEditorWindow> target(&window);
  auto call = [target](auto method) {
    return [target, method] {
      if (target) (target->commands().*method)();
    };
  };
  ExportPanelActions actions;
  actions.choose = [target](ExportField field, std::string value) {
    if (!target) return;
    switch (field) {
      case ExportField::format: return target->document().set_export_format(value);
      case ExportField::resolution: return target->document().set_export_resolution(value);
      case ExportField::quality: return target->document().set_export_quality(value);
      case ExportField::frame_rate: return target->document().set_export_frame_rate(value);
    }
  };
  actions.set_open_in_finder = [target](bool value) {
    if (target) target->document().set_export_open_in_finder(value);
  };
  actions.set_upload_after_export = [target](bool value) {
    if (target) target->commands().set_upload_after_export(value);
  };
  actions.dismiss_cloud_status = call(&video_editor::VideoEditorCommands::dismiss_cloud_status);
  actions.copy_share_link = call(&video_editor::VideoEditorCommands::copy_share_link);
  actions.open_share_link = call(&video_editor::VideoEditorCommands::open_share_link);
  actions.start_export = call(&video_editor::VideoEditorCommands::choose_export_path);
  actions.cancel_export = call(&video_editor::VideoEditorCommands::cancel_export);
  return build_export_panel(model, actions, *context.theme.provider(), theme::current_palette(context.theme),
                            window.export_fields_scroll());
}

QWidget* render_active_panel(video_editor::VideoEditorWindow& window, const PanelInputs& inputs,
                             state::AppContext& context) {
  if (!context.theme.provider()) context.theme.init_provider();
  const PanelEnv env{window, *context.theme.provider(), theme::current_palette(context.theme), context};
  switch (inputs.tab_index) {
    case 1: return render_zoom_panel(env, inputs.cursor_data);
    case 2: return render_drawing_panel(env, window.document().state().drawing_segments);
    case 3: return render_camera_panel(env, inputs.camera_recording);
    case 4: return render_audio_panel(env, inputs.keyboard_data);
    case 5: return render_background_panel(env);
    case 6: return render_keyboard_panel(env, inputs.keyboard_data);
    case 7: return render_subtitle_panel(env, inputs.mic_audio);
    case 8: return render_first_frame_panel(env);
    case kExportTab: return render_export_panel(window, inputs.exporting, inputs.export_progress, context);
    default: return render_cursor_panel(env, inputs.cursor_data);
  }
}

}  // namespace marvokel::panels
