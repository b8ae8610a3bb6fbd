#pragma once

#include <QImage>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/video/composition/VideoCompositor.h"
#include "app/video/decoder/VideoDecoder.h"
#include "app/video/export/ExportJob.h"
#include "app/video/timemap/TimeMap.h"

namespace marvokel::video_export {

// What the encode loop and the frame renderer read; built once per export.
struct ExportRenderContext {
  std::optional<QImage> screen_frame;  // the last decoded screen frame
  std::optional<QImage> camera_frame;
  composition::VideoCompositor compositor;
  decoder::VideoDecoder screen_decoder;
  TimeMap time_map;
  std::optional<decoder::VideoDecoder> camera_decoder;
  double render_scale = 1;  // output height / canvas height
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint64_t frame_count = 0;
  double duration = 0;  // output seconds, lead-in included
  double source_duration = 0;
  std::uint32_t frame_rate = 1;
  DecodedSound decoded_sound = {};  // shared with the editor's preview
};

// The composed frame at output time t, lead-in L: the decoders are asked at
// the source time of timeline time max(t - L, 0).
std::expected<QImage, std::string> render_export_frame(ExportRenderContext& context, double lead_in, double t);

// What the MP4 is for: the exported file, or the intermediate a GIF is made
// from, which needs no sound and is encoded on fewer threads: the encoder's
// frames per thread were most of a GIF export's memory, and the GIF
// conversion, not the encoder, sets the pace.
enum class VideoUse { file, gif_intermediate };
inline constexpr std::uint32_t kGifIntermediateEncoderThreads = 6;

// The recording's system and microphone sound that an MP4 export mixes
// (each that the state plays and that is not decoded already), decoded on
// threads of their own from the start of the export, so that starting FFmpeg
// for them and decoding them overlap the opening of the recording. Dropping
// it waits for them.
class SoundPrefetch {
 public:
  SoundPrefetch(const model::VideoEditorState& state, const std::filesystem::path& recording_path,
                const DecodedSound& held);
  SoundPrefetch(const SoundPrefetch&) = delete;
  SoundPrefetch& operator=(const SoundPrefetch&) = delete;

  // Waits for the decodes and adds the sounds that decoded to `sound`.
  void add_to(DecodedSound& sound);

 private:
  std::vector<std::pair<std::filesystem::path, std::future<audio::SharedPcm>>> decodes_;
};

// The MP4 at `output`: the whole audio mix first, the bitrate from the
// quality preset, then every frame. Nothing is deleted here.
std::expected<void, std::string> encode_video(const model::VideoEditorState& state,
                                              const std::filesystem::path& recording_path,
                                              const std::filesystem::path& output, ExportRenderContext& context,
                                              VideoUse use, const ProgressCallback& progress,
                                              const CancelCheck& cancel);

}  // namespace marvokel::video_export
