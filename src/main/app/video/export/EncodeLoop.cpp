#include "app/video/export/EncodeLoop.h"

#include <signal.h>

#include <atomic>
#include <cmath>
#include <optional>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "common/thread/ThreadName.h"
#include "app/video/composition/Opaque.h"
#include "app/video/encoder/Encoder.h"

namespace marvokel::video_export {

namespace {

using encoder::EncoderMessage;
using encoder::PixelBuffer;

// How many composed frames may wait for their conversion and hand-over.
constexpr std::size_t kComposedFrameCapacity = 2;

// Composed pictures are premultiplied RGBA; FFmpeg is fed opaque BGRA.
void fill_opaque_bgra(const QImage& frame, PixelBuffer& out) {
  QImage rgba = frame.format() == QImage::Format_RGBA8888_Premultiplied || frame.format() == QImage::Format_RGBA8888
                    ? frame
                    : frame.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
  const std::size_t row = static_cast<std::size_t>(rgba.width()) * 4;
  out.resize(row * static_cast<std::size_t>(rgba.height()));
  for (int y = 0; y < rgba.height(); ++y)
    opaque::rgba_to_bgra_opaque({rgba.constScanLine(y), row}, {out.data() + row * static_cast<std::size_t>(y), row});
}

// Stops the encoder thread and any FFmpeg child of it, on every return.
class EncoderTeardown {
 public:
  EncoderTeardown(std::shared_ptr<std::atomic<bool>> stop, std::shared_ptr<encoder::ChildSlot> slot,
                  std::optional<thread::Sender<EncoderMessage>>& frames, std::thread& thread)
      : stop_(std::move(stop)), slot_(std::move(slot)), frames_(frames), thread_(thread) {}
  ~EncoderTeardown() {
    stop_->store(true);
    {
      std::lock_guard lock(slot_->mutex);
      if (slot_->child) slot_->child->kill(SIGKILL);
    }
    frames_.reset();
    if (thread_.joinable()) thread_.join();
    std::optional<process::ChildProcess> child;
    {
      std::lock_guard lock(slot_->mutex);
      child.swap(slot_->child);
    }
    // Dropping the child kills and reaps it, closing its pipes.
  }

 private:
  std::shared_ptr<std::atomic<bool>> stop_;
  std::shared_ptr<encoder::ChildSlot> slot_;
  std::optional<thread::Sender<EncoderMessage>>& frames_;
  std::thread& thread_;
};

// Makes the frames in order on "export-compose", at most
// kComposedFrameCapacity ahead of the thread that converts and sends them, so
// that drawing one frame overlaps handing over the one before. Nothing more
// is made once the export is cancelled or given up; dropping the maker waits
// for the frame being made.
class FrameMaker {
 public:
  using Made = std::expected<QImage, std::string>;

  FrameMaker(const FrameSource& frames, const EncodePlan& plan, const CancelCheck& cancel) {
    auto [sender, receiver] = thread::make_channel<Made>(kComposedFrameCapacity);
    made_ = std::move(receiver);
    thread_ = std::thread([this, &frames, &cancel, count = plan.frame_count, rate = plan.frame_rate,
                           sender = std::move(sender)] {
      thread::set_current_name("export-compose");
      for (std::uint64_t i = 0; i < count; ++i) {
        if (stop_.load() || (cancel && cancel())) return;
        Made frame = frames(static_cast<double>(i) / rate);
        const bool failed = !frame;
        if (!sender.send(std::move(frame)) || failed) return;
      }
    });
  }
  FrameMaker(const FrameMaker&) = delete;
  FrameMaker& operator=(const FrameMaker&) = delete;
  ~FrameMaker() {
    stop_.store(true);
    made_.reset();  // a waiting send fails
    if (thread_.joinable()) thread_.join();
  }

  // The next frame; nothing once the maker stopped before the last one.
  std::optional<Made> next() { return made_.recv(); }

 private:
  std::atomic<bool> stop_{false};
  thread::Receiver<Made> made_;
  std::thread thread_;
};

}  // namespace

bool has_sound(const std::shared_ptr<audio::MixStream>& sound) { return sound && sound->total() >= 2; }

std::vector<std::uint8_t> little_endian_bytes(std::span<const std::int16_t> samples) {
  std::vector<std::uint8_t> bytes(samples.size() * 2);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const auto v = static_cast<std::uint16_t>(samples[i]);
    bytes[i * 2] = static_cast<std::uint8_t>(v & 0xff);
    bytes[i * 2 + 1] = static_cast<std::uint8_t>(v >> 8);
  }
  return bytes;
}

std::int64_t to_hundred_nanoseconds(double seconds) {
  const double r = std::round(seconds * 10'000'000.0);
  if (std::isnan(r)) return 0;
  if (r >= 9223372036854775807.0) return INT64_MAX;
  if (r <= -9223372036854775808.0) return INT64_MIN;
  return static_cast<std::int64_t>(r);
}

std::expected<void, std::string> encode_frames(const EncodePlan& plan, const EncoderTools& tools,
                                               const std::filesystem::path& output, const FrameSource& frames,
                                               const ProgressCallback& progress, const CancelCheck& cancel) {
  std::optional<FrameMaker> maker;
  try {
    maker.emplace(frames, plan, cancel);
  } catch (const std::system_error& e) {
    return std::unexpected(fmt::format("could not start the encoder: {}", e.what()));
  }
  return encode_raw_frames(
      plan, encoder::FramePixels::bgra, tools, output,
      [&](std::uint64_t, encoder::FrameMessage& out) -> std::expected<void, std::string> {
        auto frame = maker->next();
        // The maker stops early only at the cancel check.
        if (!frame) return std::unexpected(std::string("the export was cancelled"));
        if (!*frame) return std::unexpected(frame->error());
        fill_opaque_bgra(**frame, out.pixels);
        return {};
      },
      progress, cancel);
}

std::expected<void, std::string> encode_raw_frames(const EncodePlan& plan, encoder::FramePixels pixels,
                                                   const EncoderTools& tools, const std::filesystem::path& output,
                                                   const RawFrameSource& frames, const ProgressCallback& progress,
                                                   const CancelCheck& cancel) {
  const bool has_audio = has_sound(plan.sound);
  auto [frames_tx, frames_rx] = thread::make_channel<EncoderMessage>(kFrameChannelCapacity);
  auto [buffers_tx, buffers_rx] = thread::make_channel<PixelBuffer>(kBufferReturnCapacity);
  auto [status_tx, status_rx] = thread::make_channel<encoder::EncoderStatus>(1);
  auto stop = std::make_shared<std::atomic<bool>>(false);
  auto slot = std::make_shared<encoder::ChildSlot>();
  std::optional<thread::Sender<EncoderMessage>> sender(std::move(frames_tx));

  const encoder::EncoderSettings settings{plan.width, plan.height, plan.frame_rate,      plan.bitrate,
                                          has_audio,  pixels,      plan.encoder_threads};
  encoder::EncoderInputs inputs{std::move(frames_rx),
                                std::move(buffers_tx),
                                std::move(status_tx),
                                stop,
                                slot,
                                output,
                                settings,
                                tools.ffmpeg,
                                tools.staging_dir,
                                tools.finish_timeout};
  std::thread worker;
  try {
    worker = std::thread([inputs = std::move(inputs)]() mutable {
      thread::set_current_name("video-encoder");
      encoder::run_encoder(std::move(inputs));
    });
  } catch (const std::system_error& e) {
    return std::unexpected(fmt::format("could not start the encoder: {}", e.what()));
  }
  EncoderTeardown teardown(stop, slot, sender, worker);

  auto status = status_rx.recv_until(std::chrono::steady_clock::now() + tools.start_timeout);
  if (!status) return std::unexpected(std::string("the encoder did not start"));
  if (*status) return std::unexpected(**status);

  if (has_audio) {
    audio::MixStream& sound = *plan.sound;
    const std::uint64_t sound_bytes = sound.total() * 2;
    const std::int64_t duration =
        static_cast<std::int64_t>(static_cast<unsigned __int128>(sound_bytes / 4) * 10'000'000 / 48000);
    const std::int64_t start = to_hundred_nanoseconds(std::max(plan.lead_in, 0.0));
    std::vector<std::int16_t> block(std::min(kSoundBlockSamples, sound.total()));
    while (sound.left() > 0) {
      if (cancel && cancel()) return std::unexpected(std::string("the export was cancelled"));
      const std::size_t n = sound.read(block);
      if (!sender->send(encoder::AudioMessage{little_endian_bytes(std::span(block).first(n)), start, duration,
                                              sound_bytes}))
        return std::unexpected(std::string("the encoder stopped"));
    }
  }

  const std::uint32_t rate = std::max<std::uint32_t>(plan.frame_rate, 1);
  const std::int64_t frame_duration = 10'000'000 / rate;
  const std::size_t expected_bytes = encoder::frame_bytes(settings);
  for (std::uint64_t i = 0; i < plan.frame_count; ++i) {
    if (cancel && cancel()) return std::unexpected(std::string("the export was cancelled"));
    encoder::FrameMessage frame;
    if (auto reused = buffers_rx.try_recv()) frame.pixels = std::move(*reused);
    if (auto made = frames(i, frame); !made) return std::unexpected(made.error());
    if (!frame.write && frame.pixels.size() != expected_bytes)
      return std::unexpected(fmt::format("frame is {} bytes, expected {}", frame.pixels.size(), expected_bytes));
    frame.presentation_time = static_cast<std::int64_t>(i) * frame_duration;
    frame.duration = frame_duration;
    if (!sender->send(std::move(frame))) return std::unexpected(std::string("the encoder stopped"));
    if (progress) progress(static_cast<float>(static_cast<double>(i + 1) / static_cast<double>(plan.frame_count)));
  }

  auto [reply_tx, reply_rx] = thread::make_channel<encoder::EncoderResult>(1);
  if (!sender->send(encoder::FinishMessage{std::move(reply_tx)}))
    return std::unexpected(std::string("the encoder stopped"));
  const auto deadline = std::chrono::steady_clock::now() + tools.finish_timeout;
  for (;;) {
    if (cancel && cancel()) return std::unexpected(std::string("the export was cancelled"));
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return std::unexpected(std::string("the encoder did not finish"));
    auto reply = reply_rx.recv_until(std::min(deadline, now + kCancelSlice));
    if (reply) return *reply;
    if (reply.error() == thread::ChannelError::closed) return std::unexpected(std::string("the encoder stopped"));
  }
}

}  // namespace marvokel::video_export
