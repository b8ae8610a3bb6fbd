#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "app/video/audio/AudioTrack.h"
#include "app/windows/video_editor/model/VideoEditorState.h"

// The export of a recording and its project into one finished file: an
// H.264 MP4, or an animated GIF (converted by FFmpeg from an intermediate MP4,
// or written directly when FFmpeg is not there).
namespace marvokel::video_export {

// Sound files decoded already (the editor's preview holds them), by path.
using DecodedSound = std::map<std::filesystem::path, audio::SharedPcm>;

struct ExportRequest {
  // A complete copy: the job may reconcile it and never writes it back.
  model::VideoEditorState state;
  // The path the project was opened with (a bundle or a plain movie).
  std::filesystem::path recording_path;
  std::filesystem::path output_path;
  // Used instead of decoding those files again: one copy in memory.
  DecodedSound decoded_sound = {};
};

// Called on the job's thread with a fraction in [0, 1].
using ProgressCallback = std::function<void(float)>;
// True once the export must stop; callable from any thread.
using CancelCheck = std::function<bool()>;

// What the encode loop and the frame renderer read (RenderContext.h).
struct ExportRenderContext;

// Blocking; may take minutes. `camera_segments_stored` true means the
// project's camera segments are authoritative (camera.json is not read).
// The output path on success, else an error text. The file is written under
// a hidden name beside the output path and renamed over it only when whole,
// so a failure or a cancel leaves an existing file there untouched.
std::expected<std::filesystem::path, std::string> run_export(ExportRequest request, bool camera_segments_stored,
                                                             const ProgressCallback& progress,
                                                             const CancelCheck& cancel);

// "<display name>-exported.<gif|mp4>" beside the bundle (or the plain movie).
std::filesystem::path exported_file_path(const std::filesystem::path& recording_path, std::string_view format);

// "1080p" 1920, "480p" 854, anything else 1280.
std::uint32_t gif_width_for_resolution(std::string_view resolution);

// Receives one progress time in seconds; false once nobody listens any more.
using SecondsSender = std::function<bool(double)>;

// Reads FFmpeg's "-progress" output from `fd` to its end and sends every
// "out_time_us="/"out_time_ms=" value (both microseconds) as seconds. Stops
// early when the sender reports nobody listens; a read error is returned.
std::expected<void, std::string> parse_progress_line(int fd, const SecondsSender& send);

}  // namespace marvokel::video_export
