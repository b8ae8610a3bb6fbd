#include "daemon/platform/LibavMovieWriter.h"

extern "C" {
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cstring>
#include <mutex>

#include "daemon/platform/LibavSupport.h"
#include "daemon/platform/LibavWriter.h"

namespace marvokel::daemon::libav {
namespace {

// Video times are kept in 1/90000 s, fine enough for any frame rate we record.
constexpr int kVideoTimescale = 90000;
// Frames that may wait for the encoder before the input reports busy.
constexpr std::size_t kVideoQueueLimit = 8;

int evenUp(int value) { return value + (value & 1); }

class MovieTrack final : public Track {
 public:
  MovieTrack(OutputFile& file, CodecContext encoder, AVStream* stream, int width, int height, int frameRate)
      : file_(file), encoder_(std::move(encoder)), stream_(stream), width_(width), height_(height),
        frameTicks_(kVideoTimescale / std::max(frameRate, 1)), packet_(av_packet_alloc()), held_(av_packet_alloc()),
        picture_(av_frame_alloc()) {}

  bool ready() const { return packet_ && held_ && picture_; }

  std::optional<std::string> encode(const media::PixelBuffer& frame, std::int64_t ticks) {
    if (frame.width <= 0 || frame.height <= 0 || frame.stride < frame.width * 4 ||
        frame.bytes.size() < std::size_t(frame.stride) * std::size_t(frame.height))
      return std::string("Video frame has no usable pixels");
    const std::uint8_t* pixels = frame.bytes.data();
    int stride = frame.stride;
    int sourceWidth = frame.width;
    int sourceHeight = frame.height;
    if (frame.width == width_ && frame.height == height_ &&
        (encoder_->width != width_ || encoder_->height != height_)) {
      // Same size as the movie but odd: pad with black instead of stretching.
      padded_ = media::PixelBuffer::black(encoder_->width, encoder_->height);
      for (int y = 0; y < frame.height; ++y) std::memcpy(padded_.row(y), frame.row(y), std::size_t(frame.width) * 4);
      pixels = padded_.bytes.data();
      stride = padded_.stride;
      sourceWidth = padded_.width;
      sourceHeight = padded_.height;
    }
    scaler_.reset(sws_getCachedContext(scaler_.release(), sourceWidth, sourceHeight, AV_PIX_FMT_BGRA, encoder_->width,
                                       encoder_->height, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr,
                                       nullptr));
    if (!scaler_) return std::string("Could not set up video colour conversion");
    const int* coefficients = sws_getCoefficients(SWS_CS_ITU709);
    sws_setColorspaceDetails(scaler_.get(), coefficients, 1, coefficients, 0, 0, 1 << 16, 1 << 16);
    if (!picture_->data[0]) {
      picture_->format = AV_PIX_FMT_YUV420P;
      picture_->width = encoder_->width;
      picture_->height = encoder_->height;
      int status = av_frame_get_buffer(picture_.get(), 0);
      if (status < 0) return errorText("Could not allocate a video frame", status);
    }
    int status = av_frame_make_writable(picture_.get());
    if (status < 0) return errorText("Could not allocate a video frame", status);
    const std::uint8_t* sourcePlanes[1] = {pixels};
    const int sourceStrides[1] = {stride};
    sws_scale(scaler_.get(), sourcePlanes, sourceStrides, 0, sourceHeight, picture_->data, picture_->linesize);
    picture_->pts = ticks;
    status = avcodec_send_frame(encoder_.get(), picture_.get());
    if (status < 0) return errorText("Could not encode a video frame", status);
    return drainPackets();
  }

  std::optional<std::string> finish(std::optional<media::MediaTime> end) override {
    int status = avcodec_send_frame(encoder_.get(), nullptr);
    if (status < 0 && status != AVERROR_EOF) return errorText("Could not flush the video encoder", status);
    if (auto problem = drainPackets()) return problem;
    if (!haveHeld_) return std::nullopt;
    // The last frame lasts until the session end, or one frame interval without one.
    std::int64_t duration = frameTicks_;
    if (end && end->isNumeric()) {
      media::MediaTime endTicks = end->convertScale(kVideoTimescale);
      if (endTicks.isNumeric() && endTicks.value > held_->pts) duration = endTicks.value - held_->pts;
    }
    held_->duration = duration;
    return writeHeld();
  }

 private:
  std::optional<std::string> drainPackets() {
    for (;;) {
      int status = avcodec_receive_packet(encoder_.get(), packet_.get());
      if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) return std::nullopt;
      if (status < 0) return errorText("Could not encode a video frame", status);
      // Each packet is written once the next one tells how long it lasts.
      if (haveHeld_) {
        held_->duration = packet_->pts - held_->pts;
        if (auto problem = writeHeld()) {
          av_packet_unref(packet_.get());
          return problem;
        }
      }
      av_packet_move_ref(held_.get(), packet_.get());
      haveHeld_ = true;
    }
  }

  std::optional<std::string> writeHeld() {
    haveHeld_ = false;
    held_->stream_index = stream_->index;
    av_packet_rescale_ts(held_.get(), encoder_->time_base, stream_->time_base);
    auto problem = file_.writePacket(held_.get());
    av_packet_unref(held_.get());
    return problem;
  }

  OutputFile& file_;
  CodecContext encoder_;
  AVStream* stream_;
  const int width_;
  const int height_;
  const std::int64_t frameTicks_;
  Packet packet_;
  Packet held_;
  bool haveHeld_ = false;
  Frame picture_;
  Scaler scaler_;
  media::PixelBuffer padded_;
};

class VideoInput final : public media::VideoInput {
 public:
  VideoInput(std::shared_ptr<Writer> writer, MovieTrack& track, int width, int height)
      : writer_(std::move(writer)), track_(track), pool_(width, height) {}

  bool isReadyForMoreMediaData() const override { return writer_->inputReady(); }

  bool append(const media::PixelBufferRef& frame, media::MediaTime pts) override {
    if (!frame) return false;
    std::optional<media::MediaTime> start = writer_->acceptingSince();
    if (!start) return false;
    media::MediaTime ticks = (pts - *start).convertScale(kVideoTimescale);
    if (!ticks.isNumeric() || ticks.value < 0) return false;
    Writer::Submitted submitted = Writer::Submitted::refused;
    {
      std::lock_guard lock(mutex_);
      // Frames must move forward in time; one that does not is refused.
      if (lastTicks_ && ticks.value <= *lastTicks_) return false;
      MovieTrack* track = &track_;
      std::int64_t value = ticks.value;
      submitted = writer_->submit([track, frame, value] { return track->encode(*frame, value); });
      if (submitted != Writer::Submitted::refused) lastTicks_ = value;
    }
    if (submitted == Writer::Submitted::acceptedNowBusy) writer_->notify();
    return submitted != Writer::Submitted::refused;
  }

  void markAsFinished() override { writer_->finishInput(); }

  media::PixelBufferPool* pixelBufferPool() override {
    return writer_->status() == media::MediaWriter::Status::unknown ? nullptr : &pool_;
  }

 private:
  std::shared_ptr<Writer> writer_;
  MovieTrack& track_;  // owned by the writer
  media::PixelBufferPool pool_;
  std::mutex mutex_;
  std::optional<std::int64_t> lastTicks_;  // guarded by mutex_
};

}  // namespace

std::expected<media::MovieWriterHandle, std::string> makeMovieWriter(const media::MovieWriterSettings& settings) {
  routeLogOnce();
  if (settings.width <= 0 || settings.height <= 0) return std::unexpected(std::string("Invalid video size"));
  if (settings.frameRate <= 0 || settings.frameRate > kVideoTimescale)
    return std::unexpected(std::string("Invalid video frame rate"));
  if (settings.bitRate <= 0) return std::unexpected(std::string("Invalid video bit rate"));
  const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
  if (!codec) return std::unexpected(std::string("The H.264 encoder (libx264) is not available"));

  auto file = OutputFile::create(settings.path, "mov");
  if (!file) return std::unexpected(file.error());
  AVFormatContext* format = (*file)->context();

  CodecContext encoder(avcodec_alloc_context3(codec));
  if (!encoder) return std::unexpected(std::string("Could not set up the video encoder"));
  encoder->width = evenUp(settings.width);
  encoder->height = evenUp(settings.height);
  encoder->pix_fmt = AV_PIX_FMT_YUV420P;
  encoder->time_base = AVRational{1, kVideoTimescale};
  encoder->framerate = AVRational{settings.frameRate, 1};
  encoder->gop_size = settings.frameRate;
  encoder->max_b_frames = 0;
  encoder->bit_rate = settings.bitRate;
  encoder->color_primaries = AVCOL_PRI_BT709;
  encoder->color_trc = AVCOL_TRC_BT709;
  encoder->colorspace = AVCOL_SPC_BT709;
  encoder->color_range = AVCOL_RANGE_MPEG;
  if (format->oformat->flags & AVFMT_GLOBALHEADER) encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "profile", "high", 0);
  // Recording is real time: a fast preset and no look-ahead keep up with the screen.
  av_dict_set(&options, "preset", "veryfast", 0);
  av_dict_set(&options, "tune", "zerolatency", 0);
  int status = avcodec_open2(encoder.get(), codec, &options);
  av_dict_free(&options);
  if (status < 0) return std::unexpected(errorText("Could not open the video encoder", status));

  AVStream* stream = avformat_new_stream(format, nullptr);
  if (!stream) return std::unexpected(std::string("Could not add the video track"));
  status = avcodec_parameters_from_context(stream->codecpar, encoder.get());
  if (status < 0) return std::unexpected(errorText("Could not add the video track", status));
  stream->time_base = encoder->time_base;
  if (settings.mirrored) {
    auto* matrix = reinterpret_cast<int32_t*>(
        av_stream_new_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, sizeof(int32_t) * 9));
    if (!matrix) return std::unexpected(std::string("Could not mark the video as mirrored"));
    av_display_rotation_set(matrix, 0);
    av_display_matrix_flip(matrix, 1, 0);
  }

  auto track = std::make_unique<MovieTrack>(**file, std::move(encoder), stream, settings.width, settings.height,
                                            settings.frameRate);
  if (!track->ready()) return std::unexpected(std::string("Could not set up the video encoder: out of memory"));
  MovieTrack& trackRef = *track;
  auto writer = std::make_shared<Writer>("movie-writer", std::move(*file), std::move(track), kVideoQueueLimit);
  auto input = std::make_shared<VideoInput>(writer, trackRef, settings.width, settings.height);
  return media::MovieWriterHandle{writer, input};
}

}  // namespace marvokel::daemon::libav
