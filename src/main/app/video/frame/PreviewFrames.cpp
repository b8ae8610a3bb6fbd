#include "app/util/JobPool.h"
#include "app/video/frame/PreviewFrames.h"

#include <cmath>
#include <limits>
#include <memory>

namespace marvokel::preview {

namespace {

std::uint32_t to_u32_saturating(float v) {
  if (!(v > 0)) return 0;
  if (v >= static_cast<float>(std::numeric_limits<std::uint32_t>::max())) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(v);
}

}  // namespace

std::optional<std::pair<std::uint32_t, std::uint32_t>> scaled_size(std::uint32_t output_width,
                                                                   std::uint32_t output_height,
                                                                   std::optional<MaxSize> max_size) {
  if (!max_size) return std::nullopt;
  const float w = static_cast<float>(output_width), h = static_cast<float>(output_height);
  const float width_ratio = max_size->width / w;
  float height_ratio = max_size->height / h;
  if (std::isnan(height_ratio)) height_ratio = width_ratio;
  // fmin ignores a NaN operand, as the minimum of the ratios should.
  const float c = std::fmin(std::fmin(height_ratio, width_ratio), 1.0f);
  if (c >= 1.0f) return std::nullopt;
  return std::pair{std::max<std::uint32_t>(to_u32_saturating(std::round(w * c)), 1),
                   std::max<std::uint32_t>(to_u32_saturating(std::round(h * c)), 1)};
}

std::optional<thread::Receiver<decoder::FrameReply>> open_frame_stream(const decoder::VideoDecoder& recording,
                                                                       double t) {
  auto session = decoder::open_frame_session(recording.requests, decoder::RequestKind::frame_at, std::nullopt,
                                             std::max(t, 0.0));
  if (!session) return std::nullopt;
  auto [forward, receiver] = thread::make_channel<decoder::FrameReply>(1);
  // The task keeps the request alive (its control sender) until the answer
  // came, then hands it on.
  auto held = std::make_shared<decoder::FrameSession>(std::move(*session));
  util::job_pool()->start([held, forward = std::move(forward)] {
    auto reply = held->replies.recv_until(std::chrono::steady_clock::now() + decoder::kFrameAnswerTimeout);
    if (reply) (void)forward.try_send(std::move(*reply));
  });
  return std::move(receiver);
}

}  // namespace marvokel::preview
