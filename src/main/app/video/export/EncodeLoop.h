#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <QImage>

#include "app/video/audio/Mix.h"
#include "app/video/encoder/Encoder.h"
#include "app/video/export/ExportJob.h"

// Feeding one MP4 encode: the mixed audio a block at a time, then every
// output frame in order, through the "video-encoder" thread.
namespace marvokel::video_export {

inline constexpr std::chrono::seconds kEncoderStartTimeout{30};
inline constexpr std::chrono::seconds kEncoderFinishTimeout{120};
inline constexpr std::chrono::milliseconds kCancelSlice{25};
inline constexpr std::size_t kFrameChannelCapacity = 3;
inline constexpr std::size_t kBufferReturnCapacity = 4;

struct EncodePlan {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t frame_rate = 0;
  std::uint64_t frame_count = 0;
  double lead_in = 0;  // seconds of silence before the audio
  std::uint32_t bitrate = 0;
  // The mix, read once from its start; none or fewer than 2 samples: no audio.
  std::shared_ptr<audio::MixStream> sound;
  std::uint32_t encoder_threads = 0;  // 0: FFmpeg's choice
};

// Samples of the mix handed to the encoder at a time (a second and a half).
inline constexpr std::size_t kSoundBlockSamples = 1 << 17;

bool has_sound(const std::shared_ptr<audio::MixStream>& sound);

// The samples as FFmpeg reads them (s16le).
std::vector<std::uint8_t> little_endian_bytes(std::span<const std::int16_t> samples);

// Where the encode runs: the FFmpeg program and the private folder for the
// staged audio.
struct EncoderTools {
  std::filesystem::path ffmpeg;
  std::filesystem::path staging_dir;
  std::chrono::steady_clock::duration start_timeout = kEncoderStartTimeout;
  std::chrono::steady_clock::duration finish_timeout = kEncoderFinishTimeout;
};

// A composed frame at an output time in seconds (premultiplied RGBA).
using FrameSource = std::function<std::expected<QImage, std::string>(double output_time)>;

// Encodes frame_count frames (frame i at i / frame_rate) and the mix into
// `output`. Nothing is deleted on failure: that is the caller's.
std::expected<void, std::string> encode_frames(const EncodePlan& plan, const EncoderTools& tools,
                                               const std::filesystem::path& output, const FrameSource& frames,
                                               const ProgressCallback& progress, const CancelCheck& cancel);

// Output frame `index` as the encoder takes it: its bytes written into
// `out.pixels` (the buffer may hold an earlier frame; its size is the
// source's to set), or `out.write` set to write them (the times are the
// loop's).
using RawFrameSource = std::function<std::expected<void, std::string>(std::uint64_t index, encoder::FrameMessage& out)>;

// The same for frames made ready for the encoder in `pixels`, in order.
std::expected<void, std::string> encode_raw_frames(const EncodePlan& plan, encoder::FramePixels pixels,
                                                   const EncoderTools& tools, const std::filesystem::path& output,
                                                   const RawFrameSource& frames, const ProgressCallback& progress,
                                                   const CancelCheck& cancel);

// Rounds seconds to 100 ns units, half away from zero; NaN gives 0.
std::int64_t to_hundred_nanoseconds(double seconds);

}  // namespace marvokel::video_export
