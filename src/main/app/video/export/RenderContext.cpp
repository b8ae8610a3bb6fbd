#include "app/video/export/RenderContext.h"

#include <algorithm>
#include <cmath>
#include <system_error>

#include "common/files/PrivateTemp.h"
#include "app/video/audio/AudioSources.h"
#include "app/video/audio/Mix.h"
#include "app/video/audio/TimeStretch.h"
#include "app/video/audio/TrackTiming.h"
#include "app/video/export/EncodeLoop.h"
#include "app/video/export/ExportSizing.h"
#include "app/video/export/RecordingTranscode.h"
#include "app/video/export/RecordingWithCursor.h"
#include "app/video/project/ProjectPaths.h"
#include "app/video/keyboard_audio/ClickTrack.h"
#include "app/video/keyboard_audio/KeyboardData.h"
#include "app/video/tools/FfmpegTool.h"
#include "app/windows/video_editor/model/AudioTrackList.h"

namespace marvokel::video_export {

namespace {

// The decoder's frame at `source_time` into `cache`; emptied when none comes.
void fetch_frame(const decoder::VideoDecoder& decoder, double source_time, std::optional<QImage>& cache) {
  auto frame = decoder::open_stream_at(decoder.requests, std::nullopt, source_time);
  cache = frame ? composition::picture_of(*frame) : std::nullopt;
}

// One placed track as the mix reads it: its (trimmed, stretched) samples and
// the silence before them. The decoded file is the editor's when it holds it;
// a clip whose speed changes it gets a stretched copy of its own.
std::optional<audio::MixInput> placed_track(const audio::AudioTrack& track, const DecodedSound& decoded_sound) {
  audio::SharedPcm decoded;
  if (const auto held = decoded_sound.find(track.path); held != decoded_sound.end() && held->second) {
    decoded = held->second;
  } else {
    decoded = audio::decode_pcm_store(track.path);
    if (!decoded) return std::nullopt;
  }
  const auto range = audio::clip_source_range(track, decoded->size());
  audio::MixInput placed{decoded, range.start, range.end > range.start ? range.end - range.start : 0};
  if (std::abs(track.speed - 1) > 0x1p-52) {
    placed.samples = audio::time_stretch_store(*decoded, range, track.speed);
    if (!placed.samples) return std::nullopt;
    placed.start = 0;
    placed.count = placed.samples->size();
  }
  const auto placement = audio::place_on_timeline(placed.count, track.start_time, track.end_time);
  placed.lead = placement.lead;
  placed.count = std::min(placement.count, placed.count);
  return placed;
}

// Every audible track and the keyboard clicks, mixed over the audio duration
// as the encoder takes it.
std::shared_ptr<audio::MixStream> export_mix(const model::VideoEditorState& state,
                                             const std::filesystem::path& recording_path, double source_duration,
                                             double audio_duration, const DecodedSound& decoded_sound) {
  std::vector<audio::MixInput> inputs;
  const auto sources = audio::find_audio_sources(recording_path);
  for (const auto& track : video_editor::build_audio_tracks(state, sources, source_duration)) {
    const double gain = audio::track_volume(track.kind, state);
    if (!(gain > 0)) continue;
    auto one = placed_track(track, decoded_sound);
    if (!one) continue;  // a track that does not decode is left out
    one->gain = gain;
    inputs.push_back(std::move(*one));
  }
  const double click_gain = audio::track_volume(audio::AudioTrackKind::keyboard(), state);
  if (click_gain > 0) {
    if (auto keys = keyboard_audio::load_keyboard_data(recording_path)) {
      if (auto clicks = keyboard_audio::render_clicks_store(keys->events, state.segments,
                                                            state.audio_style.keyboard_sound_type, audio_duration)) {
        const std::size_t count = clicks->size();
        inputs.push_back({std::move(clicks), 0, count, click_gain, 0});
      }
    }
  }
  if (inputs.empty()) return nullptr;
  return std::make_shared<audio::MixStream>(std::move(inputs), audio_duration);
}

}  // namespace

SoundPrefetch::SoundPrefetch(const model::VideoEditorState& state, const std::filesystem::path& recording_path,
                             const DecodedSound& held) {
  const auto sources = audio::find_audio_sources(recording_path);
  const struct {
    const std::optional<std::filesystem::path>& path;
    bool enabled;
    audio::AudioTrackKind kind;
  } wanted[] = {{sources.system, state.audio_style.system_audio_enabled, audio::AudioTrackKind::system()},
                {sources.microphone, state.audio_style.mic_audio_enabled, audio::AudioTrackKind::microphone()}};
  for (const auto& source : wanted) {
    if (!source.path || !source.enabled || !(audio::track_volume(source.kind, state) > 0) || held.contains(*source.path))
      continue;
    try {
      decodes_.emplace_back(*source.path, std::async(std::launch::async, audio::decode_pcm_store, *source.path));
    } catch (const std::system_error&) {
      // No thread for it: the mix decodes it when it gets there.
    }
  }
}

void SoundPrefetch::add_to(DecodedSound& sound) {
  for (auto& [path, decode] : decodes_)
    if (auto decoded = decode.get()) sound.emplace(path, std::move(decoded));
  decodes_.clear();
}

std::expected<QImage, std::string> render_export_frame(ExportRenderContext& context, double lead_in, double t) {
  const double u = std::max(t - lead_in, 0.0);
  double source = u;
  if (auto mapped = output_to_source_time(context.time_map, u)) source = *mapped;
  else if (!context.time_map.empty()) source = context.time_map.back().source_end;
  fetch_frame(context.screen_decoder, source, context.screen_frame);
  if (context.camera_decoder) fetch_frame(*context.camera_decoder, source, context.camera_frame);
  else context.camera_frame.reset();
  auto frame = context.compositor.compose_frame({context.screen_frame, context.camera_frame}, context.width,
                                                context.height, t);
  if (!frame) return std::unexpected(std::string("the frame could not be composed"));
  return std::move(*frame);
}

std::expected<void, std::string> encode_video(const model::VideoEditorState& state,
                                              const std::filesystem::path& recording_path,
                                              const std::filesystem::path& output, ExportRenderContext& context,
                                              VideoUse use, const ProgressCallback& progress,
                                              const CancelCheck& cancel) {
  EncodePlan plan;
  plan.width = context.width;
  plan.height = context.height;
  plan.frame_rate = context.frame_rate;
  plan.frame_count = context.frame_count;
  plan.lead_in = context.compositor.lead_in_duration();
  // The recording's decoder starts first, so that its start-up overlaps the
  // decoding of the sound.
  std::optional<RecordingFrameReader> reader;
  if (exports_recording_with_cursor(context)) {
    auto opened = RecordingFrameReader::open(video::ffmpeg_path(), project::recording_path(recording_path),
                                             recording_reader_settings(plan), plan.frame_count);
    if (!opened) return std::unexpected(opened.error());
    reader.emplace(std::move(*opened));
  }
  // As long as the picture: its last frame is shown whole, up to a frame past
  // the edit's end, and the sound must not stop before it.
  const double picture = static_cast<double>(context.frame_count) / std::max<std::uint32_t>(context.frame_rate, 1);
  const double audio_duration = std::max(std::max(picture, context.duration) - plan.lead_in, 0.0);
  if (use == VideoUse::file)
    plan.sound = export_mix(state, recording_path, context.source_duration, audio_duration, context.decoded_sound);
  else
    plan.encoder_threads = kGifIntermediateEncoderThreads;
  plan.bitrate = video_bitrate(state.export_settings.quality_preset, plan.width, plan.height, plan.frame_rate,
                               context.camera_decoder.has_value());

  EncoderTools tools;
  tools.ffmpeg = video::ffmpeg_path();
  if (auto staging = files::private_temp_dir()) tools.staging_dir = *staging;
  else if (has_sound(plan.sound)) return std::unexpected("audio staging failed: " + staging.error());

  if (reader) {
    return encode_recording_with_cursor(plan, tools, std::move(*reader), context, output, progress, cancel);
  }
  if (exports_recording_as_is(context)) {
    TranscodePlan transcode{tools.ffmpeg,
                            project::recording_path(recording_path),
                            tools.staging_dir,
                            {plan.width, plan.height, plan.frame_rate, plan.bitrate, false,
                             encoder::FramePixels::bgra, plan.encoder_threads},
                            plan.frame_count,
                            context.duration,
                            std::move(plan.sound)};
    return transcode_recording(transcode, output, progress, cancel);
  }
  const double lead_in = plan.lead_in;
  return encode_frames(plan, tools, output,
                       [&](double t) { return render_export_frame(context, lead_in, t); }, progress, cancel);
}

}  // namespace marvokel::video_export
