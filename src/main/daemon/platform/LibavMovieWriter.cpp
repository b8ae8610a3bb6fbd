#include "daemon/platform/LibavMovieWriter.h"

extern "C" {
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "daemon/platform/LibavSupport.h"
#include "daemon/platform/LibavWriter.h"
#include "daemon/platform/Yuv420Conversion.h"

namespace marvokel::daemon::libav {
namespace {

// Video times are kept in 1/90000 s, fine enough for any frame rate we record.
constexpr int kVideoTimescale = 90000;
// x264's quality target (constant rate factor): what the hardware encoder's
// generous average bit rate buys, near enough that text and video look as
// they were. The given bit rate stays the ceiling (see makeMovieWriter).
constexpr const char* kQualityTarget = "20";
// Frames that may wait for the encoder before the input reports busy.
constexpr std::size_t kVideoQueueLimit = 8;

int evenUp(int value) { return value + (value & 1); }

// Turns frames into the encoder's 4:2:0 pictures. 4:2:0 frames of the
// encoder's size are handed over as they are (the picture holds the frame).
// BGRA ones are converted into pictures from a pool, so that a recording
// reuses the same few buffers instead of faulting in fresh pages for every
// frame; frames of the movie's size are converted in bands on several
// threads. One caller at a time.
class PictureMaker {
 public:
  PictureMaker(int movieWidth, int movieHeight, int width, int height, media::PixelBuffer::Format expected)
      : movieWidth_(movieWidth), movieHeight_(movieHeight), width_(width), height_(height),
        bytes_(av_image_get_buffer_size(AV_PIX_FMT_YUV420P, width, height, kRowAlignment)),
        pool_(bytes_ > 0 ? av_buffer_pool_init(static_cast<std::size_t>(bytes_), nullptr) : nullptr) {
    if (expected != media::PixelBuffer::Format::bgra) return;
    // Set up now rather than on the first frame, which should not wait for it.
    bands_ = std::make_unique<Yuv420Conversion>(width, height);
    // Pictures in memory before the first frame (see kWarmPictures).
    std::vector<AVBufferRef*> warm;
    for (int i = 0; i < kWarmPictures && pool_; ++i) {
      AVBufferRef* buffer = av_buffer_pool_get(pool_.get());
      if (!buffer) break;
      std::memset(buffer->data, 0, buffer->size);
      warm.push_back(buffer);
    }
    for (AVBufferRef* buffer : warm) av_buffer_unref(&buffer);
  }

  std::expected<std::shared_ptr<AVFrame>, std::string> make(const media::PixelBufferRef& frame) {
    const bool yuv = frame->format == media::PixelBuffer::Format::yuv420;
    const std::size_t rows = std::size_t(frame->stride) * std::size_t(frame->height);
    if (frame->width <= 0 || frame->height <= 0 || frame->stride < (yuv ? frame->width : frame->width * 4) ||
        (yuv && (frame->width % 2 != 0 || frame->height % 2 != 0)) || frame->bytes.size() < (yuv ? rows * 3 / 2 : rows))
      return std::unexpected(std::string("Video frame has no usable pixels"));
    std::shared_ptr<AVFrame> picture(av_frame_alloc(), [](AVFrame* f) { av_frame_free(&f); });
    if (!picture) return std::unexpected(std::string("Could not allocate a video frame: out of memory"));
    picture->format = AV_PIX_FMT_YUV420P;
    picture->width = width_;
    picture->height = height_;
    if (yuv && frame->width == width_ && frame->height == height_) return wrap(frame, std::move(picture));

    const media::PixelBuffer* source = frame.get();
    const bool odd = width_ != movieWidth_ || height_ != movieHeight_;
    if (odd && !yuv && frame->width == movieWidth_ && frame->height == movieHeight_) {
      // Same size as the movie but odd: pad with black instead of stretching.
      // The padding is never written over, so it stays black from frame to frame.
      if (padded_.width != width_ || padded_.height != height_) padded_ = media::PixelBuffer::black(width_, height_);
      for (int y = 0; y < frame->height; ++y) std::memcpy(padded_.row(y), frame->row(y), std::size_t(frame->width) * 4);
      source = &padded_;
    }
    if (!pool_) return std::unexpected(std::string("Could not allocate a video frame: out of memory"));
    picture->buf[0] = av_buffer_pool_get(pool_.get());
    if (!picture->buf[0]) return std::unexpected(std::string("Could not allocate a video frame: out of memory"));
    int status = av_image_fill_arrays(picture->data, picture->linesize, picture->buf[0]->data, AV_PIX_FMT_YUV420P,
                                      width_, height_, kRowAlignment);
    if (status < 0) return std::unexpected(errorText("Could not allocate a video frame", status));

    if (!yuv && source->width == width_ && source->height == height_) {
      if (!bands_) bands_ = std::make_unique<Yuv420Conversion>(width_, height_);
      bands_->convert(source->bytes.data(), source->stride, picture->data, picture->linesize);
      return picture;
    }
    const AVPixelFormat from = yuv ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_BGRA;
    scaler_.reset(sws_getCachedContext(scaler_.release(), source->width, source->height, from, width_, height_,
                                       AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!scaler_) return std::unexpected(std::string("Could not set up video colour conversion"));
    const int* coefficients = sws_getCoefficients(SWS_CS_ITU709);
    sws_setColorspaceDetails(scaler_.get(), coefficients, yuv ? 0 : 1, coefficients, 0, 0, 1 << 16, 1 << 16);
    const std::uint8_t* sourcePlanes[3] = {source->plane(0), yuv ? source->plane(1) : nullptr,
                                           yuv ? source->plane(2) : nullptr};
    const int sourceStrides[3] = {source->planeStride(0), yuv ? source->planeStride(1) : 0,
                                  yuv ? source->planeStride(2) : 0};
    sws_scale(scaler_.get(), sourcePlanes, sourceStrides, 0, source->height, picture->data, picture->linesize);
    return picture;
  }

 private:
  static constexpr int kRowAlignment = 64;
  // Pictures in use at once while the encoder keeps up. Faulting in a fresh
  // one on a busy machine takes long enough to hold up the frames behind.
  static constexpr int kWarmPictures = 4;

  // The picture is the frame's own planes, which stay the frame's (read only)
  // until the encoder lets go of the picture.
  static std::expected<std::shared_ptr<AVFrame>, std::string> wrap(const media::PixelBufferRef& frame,
                                                                   std::shared_ptr<AVFrame> picture) {
    auto* holder = new media::PixelBufferRef(frame);
    picture->buf[0] = av_buffer_create(
        frame->bytes.data(), frame->bytes.size(),
        [](void* opaque, std::uint8_t*) { delete static_cast<media::PixelBufferRef*>(opaque); }, holder,
        AV_BUFFER_FLAG_READONLY);
    if (!picture->buf[0]) {
      delete holder;
      return std::unexpected(std::string("Could not allocate a video frame: out of memory"));
    }
    for (int i = 0; i < 3; ++i) {
      picture->data[i] = frame->plane(i);
      picture->linesize[i] = frame->planeStride(i);
    }
    return picture;
  }

  struct PoolFree {
    void operator()(AVBufferPool* pool) const { av_buffer_pool_uninit(&pool); }
  };

  const int movieWidth_;
  const int movieHeight_;
  const int width_;
  const int height_;
  const int bytes_;
  std::unique_ptr<AVBufferPool, PoolFree> pool_;
  std::unique_ptr<Yuv420Conversion> bands_;
  Scaler scaler_;
  media::PixelBuffer padded_;
};

class MovieTrack final : public Track {
 public:
  MovieTrack(OutputFile& file, CodecContext encoder, AVStream* stream, int frameRate)
      : file_(file), encoder_(std::move(encoder)), stream_(stream),
        frameTicks_(kVideoTimescale / std::max(frameRate, 1)), packet_(av_packet_alloc()), held_(av_packet_alloc()) {}

  bool ready() const { return packet_ && held_; }
  int width() const { return encoder_->width; }
  int height() const { return encoder_->height; }

  // Frames on their way to the encoder and in it, oldest first: noted before
  // a frame is queued (forgotten again when the queue refuses it), taken off
  // as their packets come out. Any thread.
  void noteQueued(media::MediaTime pts) {
    std::lock_guard lock(unwrittenMutex_);
    unwritten_.push_back(pts);
  }
  void forgetQueued() {
    std::lock_guard lock(unwrittenMutex_);
    if (!unwritten_.empty()) unwritten_.pop_back();
  }
  std::optional<media::MediaTime> unwrittenSince() const {
    std::lock_guard lock(unwrittenMutex_);
    if (unwritten_.empty()) return std::nullopt;
    return unwritten_.front();
  }

  // Encoder thread.
  std::optional<std::string> encode(AVFrame& picture, std::int64_t ticks) {
    picture.pts = ticks;
    const int status = avcodec_send_frame(encoder_.get(), &picture);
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
      {
        // Frames come out in the order they went in (no reordering): this is the oldest.
        std::lock_guard lock(unwrittenMutex_);
        if (!unwritten_.empty()) unwritten_.pop_front();
      }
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
  const std::int64_t frameTicks_;
  Packet packet_;
  Packet held_;
  bool haveHeld_ = false;
  mutable std::mutex unwrittenMutex_;
  std::deque<media::MediaTime> unwritten_;  // guarded by unwrittenMutex_
};

class VideoInput final : public media::VideoInput {
 public:
  VideoInput(std::shared_ptr<Writer> writer, MovieTrack& track, int width, int height,
             media::PixelBuffer::Format expected)
      : writer_(std::move(writer)), track_(track), pool_(width, height),
        pictures_(width, height, track.width(), track.height(), expected) {}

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
      // A busy input would refuse it: not worth converting.
      if (!writer_->inputReady()) return false;
      // Converted here, so that the encoder thread only encodes while the
      // next frame is converted, and the BGRA frame is free again at once.
      // The same frame again (a still screen's repeat) reuses its picture.
      // (A 4:2:0 frame is its own picture, kept no longer than the encoder needs it.)
      const bool converted = frame->format == media::PixelBuffer::Format::bgra;
      const bool again = converted && lastPicture_ && !lastSource_.expired() && !lastSource_.owner_before(frame) &&
                         !frame.owner_before(lastSource_);
      auto picture = again ? std::expected<std::shared_ptr<AVFrame>, std::string>(lastPicture_) : pictures_.make(frame);
      if (picture && converted) {
        lastSource_ = frame;
        lastPicture_ = *picture;
      }
      const std::int64_t value = ticks.value;
      if (picture) {
        MovieTrack* track = &track_;
        track->noteQueued(pts);
        submitted = writer_->submit([track, picture = *picture, value] {
          return track->encode(*picture, value);
        });
        if (submitted == Writer::Submitted::refused) track->forgetQueued();
      } else {
        // Fails the writer in order with the frames before it.
        submitted = writer_->submit([problem = picture.error()] { return std::optional<std::string>(problem); });
      }
      if (submitted != Writer::Submitted::refused) lastTicks_ = value;
    }
    if (submitted == Writer::Submitted::acceptedNowBusy) writer_->notify();
    return submitted != Writer::Submitted::refused;
  }

  void markAsFinished() override { writer_->finishInput(); }

  media::PixelBufferPool* pixelBufferPool() override {
    return writer_->status() == media::MediaWriter::Status::unknown ? nullptr : &pool_;
  }

  std::optional<media::MediaTime> unwrittenSince() const override { return track_.unwrittenSince(); }

 private:
  std::shared_ptr<Writer> writer_;
  MovieTrack& track_;  // owned by the writer
  media::PixelBufferPool pool_;
  std::mutex mutex_;
  std::optional<std::int64_t> lastTicks_;  // guarded by mutex_
  PictureMaker pictures_;                  // guarded by mutex_
  // The last frame converted and its picture; the encoder only reads pictures.
  std::weak_ptr<media::PixelBuffer> lastSource_;  // guarded by mutex_
  std::shared_ptr<AVFrame> lastPicture_;          // guarded by mutex_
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
  // The bit rate is the average a hardware encoder is asked for; x264 asked
  // for it as its average spends it all at its lowest quantisers on a screen
  // that needs a tenth of it, and its CPU time with it. A quality target
  // with that rate as its ceiling, over a one-second buffer, looks the same
  // for the bits the picture needs.
  encoder->bit_rate = 0;
  encoder->rc_max_rate = settings.bitRate;
  encoder->rc_buffer_size = static_cast<int>(std::min<std::int64_t>(settings.bitRate, INT32_MAX));
  encoder->color_primaries = AVCOL_PRI_BT709;
  encoder->color_trc = AVCOL_TRC_BT709;
  encoder->colorspace = AVCOL_SPC_BT709;
  encoder->color_range = AVCOL_RANGE_MPEG;
  if (format->oformat->flags & AVFMT_GLOBALHEADER) encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "profile", "high", 0);
  // Recording is real time: a fast preset and no look-ahead keep up with the
  // screen. Zero latency also keeps one frame in the encoder, cut into
  // slices for its threads: frame threads hold a dozen 4K frames and their
  // references (over half a gigabyte), which a quality target no longer needs
  // to keep up.
  av_dict_set(&options, "preset", "veryfast", 0);
  av_dict_set(&options, "tune", "zerolatency", 0);
  av_dict_set(&options, "crf", kQualityTarget, 0);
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

  auto track = std::make_unique<MovieTrack>(**file, std::move(encoder), stream, settings.frameRate);
  if (!track->ready()) return std::unexpected(std::string("Could not set up the video encoder: out of memory"));
  MovieTrack& trackRef = *track;
  auto writer = std::make_shared<Writer>("movie-writer", std::move(*file), std::move(track), kVideoQueueLimit);
  auto input = std::make_shared<VideoInput>(writer, trackRef, settings.width, settings.height, settings.frames);
  return media::MovieWriterHandle{writer, input};
}

}  // namespace marvokel::daemon::libav
