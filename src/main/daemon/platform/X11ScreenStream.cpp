#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include "common/log/Log.h"
#include "common/os/UniqueFd.h"
#include "common/thread/ThreadName.h"
#include "daemon/platform/PulseAudio.h"
#include "daemon/platform/PulseAudioChunks.h"
#include "daemon/platform/ScreenFrameAssembly.h"
#include "daemon/platform/MediaSupport.h"
#include "daemon/platform/X11CursorPicture.h"
#include "daemon/recording/FrameFitting.h"
#include "daemon/recording/FrameHandoff.h"
#include "daemon/recording/ScreenStream.h"
#include "platform/CaptureExclusion.h"
#include "platform/DamageWatch.h"
#include "platform/Displays.h"
#include "platform/ScreenAreaGrabber.h"
#include "platform/ScreenGrab.h"

namespace marvokel::daemon {

namespace {

using Done = std::function<void(std::optional<StreamError>)>;
using Clock = std::chrono::steady_clock;

constexpr const char* kSystemAudioSource = "@DEFAULT_MONITOR@";
constexpr const char* kWindowGone = "The recorded window was closed";

// Where a filter's frames come from, resolved once per filter.
struct Target {
  StreamFilter filter;
  platform::Rect area;  // display targets: root coordinates of the grab
};

std::expected<Target, StreamError> resolve(const StreamFilter& filter, const StreamConfiguration& configuration) {
  if (filter.windowId) {
    const std::uint32_t id = *filter.windowId;
    const auto exists = platform::capturableWindows(std::span(&id, 1), /*onScreenOnly=*/false);
    if (!exists) return std::unexpected(StreamError{StreamError::Kind::failed, "The window list could not be read"});
    if (exists->empty()) return std::unexpected(StreamError{StreamError::Kind::targetGone, kWindowGone});
    return Target{filter, {}};
  }
  for (const auto& display : platform::listDisplays()) {
    if (display.id != filter.displayId) continue;
    platform::Rect area = display.frame;
    if (const auto& r = configuration.sourceRect) {
      // Whole pixels covering the requested part.
      const int left = static_cast<int>(std::floor(r->x)), top = static_cast<int>(std::floor(r->y));
      const int right = static_cast<int>(std::ceil(r->maxX())), bottom = static_cast<int>(std::ceil(r->maxY()));
      area = platform::intersect({display.frame.x + left, display.frame.y + top, right - left, bottom - top},
                                 display.frame);
    }
    if (area.empty()) break;
    return Target{filter, area};
  }
  return std::unexpected(StreamError{StreamError::Kind::failed, "The display to record is not available"});
}

// Frames handed to the handler queue that it has not run yet.
struct InFlight {
  std::atomic<int> count{0};
};

// See X11ScreenStream::frameBuffers.
constexpr std::size_t kFrameMemory = std::size_t(100) << 20;
constexpr std::size_t kFewestFrames = 4;

// Grabs that may wait for conversion while the next one is made. A slot is
// free again once its parts are in the area's picture, well before the frame
// is converted: one waiting grab is enough.
constexpr int kGrabSlots = 1;

// Frames made before the first grab (as many as grabs in flight), as a fresh
// frame's pages can take tens of milliseconds to fault in on a busy machine,
// long enough to skip frames.
constexpr int kWarmFrames = 2;

// One grab on its way to conversion: shared-memory parts of a display area,
// or a picture grabbed another way (a window, a screen without MIT-SHM), or
// the word that nothing was drawn (an idle frame, no picture). Idle frames
// travel the same way as pictures, so every sample keeps its capture order.
struct GrabJob {
  bool idle = false;
  media::MediaTime pts;
  platform::Rect area;
  std::shared_ptr<const platform::ScreenAreaGrabber> grabber;
  std::vector<platform::ScreenAreaGrabber::Part> parts;
  platform::LeftOutWindows leftOut;
  std::unique_ptr<platform::RgbaImage> picture;
  // The pointer drawn over the frame, for streams that show it: the root
  // position of the grab's top-left pixel and the grab's width place it.
  std::optional<CursorPicture> cursor;
  std::pair<int, int> cursorOrigin;
  int sourceWidth = 0;
};

// Drawn parts worth reading one by one; else the whole area (one request,
// no bookkeeping) is cheaper.
std::vector<platform::Rect> partsToRead(const std::vector<platform::Rect>& drawn, const platform::Rect& area) {
  constexpr std::size_t kMostParts = 32;
  const long long whole = static_cast<long long>(area.width) * area.height;
  long long sum = 0;
  platform::Rect box = drawn.empty() ? platform::Rect{} : drawn.front();
  for (const platform::Rect& r : drawn) {
    sum += static_cast<long long>(r.width) * r.height;
    const int left = std::min(box.x, r.x), top = std::min(box.y, r.y);
    box = {left, top, std::max(box.right(), r.right()) - left, std::max(box.bottom(), r.bottom()) - top};
  }
  if (sum * 2 >= whole) return {};
  const long long boxArea = static_cast<long long>(box.width) * box.height;
  if (boxArea <= sum * 2 || drawn.size() > kMostParts) return boxArea * 2 >= whole ? std::vector<platform::Rect>{}
                                                                                   : std::vector{box};
  return drawn;
}

class X11ScreenStream final : public ScreenStream {
 public:
  X11ScreenStream(StreamFilter filter, StreamConfiguration configuration, ScreenStreamOutput& output,
                  thread::SerialQueue& handlerQueue)
      : configuration_(sanitized(configuration)),
        output_(output),
        handlerQueue_(handlerQueue),
        // The queue depth is every frame buffer the stream has: those on
        // their way and those the handler still holds (the last one written,
        // one waiting for the writer). With all of them held a frame is
        // skipped; a recording reuses them and its memory stays that size.
        pool_(configuration_.width, configuration_.height, frameBuffers(configuration_),
              configuration_.pixelFormat),
        filter_(std::move(filter)),
        audioEnabled_(std::make_shared<std::atomic<bool>>(configuration_.capturesAudio)) {}

  ~X11ScreenStream() override {
    // Work queued on the control queue may still start the capture.
    control_.sync([this] { halt(); });
  }

  void startCapture(Done done) override {
    control_.async([this, done = std::move(done)] {
      if (running()) {
        if (!stopped_->load()) return done(std::nullopt);
        halt();  // ended on its own: start afresh
      }
      auto target = resolve(currentFilter(), configuration_);
      if (!target) return done(target.error());
      // Covered windows keep their content, so exclusions and window frames can be rebuilt.
      platform::keepWindowContents();
      {
        std::lock_guard lock(mutex_);
        stopping_ = false;
        target_ = *target;
      }
      stopRequested_ = false;
      stopped_->store(false);
      handoff_.reopen();
      warmUp(*target);
      convert_ = std::thread([this] { convertLoop(); });
      capture_ = std::thread([this] { captureLoop(); });
      if (configuration_.capturesAudio) openSystemAudio();
      done(std::nullopt);
    });
  }

  void stopCapture(Done done) override {
    control_.async([this, done = std::move(done)] {
      const bool wasCapturing = running() && !stopped_->load();
      halt();
      // The last sample a stopped capture gives: a stop status without a picture.
      if (wasCapturing) {
        handlerQueue_.async([output = &output_, pts = media::monotonicClock().now()] {
          output->streamDidOutputScreen(ScreenSample{nullptr, pts, {FrameInfo::Status::stopped, {}, 1.0}});
        });
      }
      done(std::nullopt);
    });
  }

  void updateContentFilter(StreamFilter filter, Done done) override {
    control_.async([this, filter = std::move(filter), done = std::move(done)]() mutable {
      auto target = resolve(filter, configuration_);
      if (!target) return done(target.error());
      std::unique_lock lock(mutex_);
      filter_ = filter;
      if (!capture_.joinable()) {
        lock.unlock();
        return done(std::nullopt);
      }
      // The capture thread takes it before its next frame and answers then.
      pendingTarget_ = *target;
      pendingDone_.push_back(std::move(done));
      tick_.notify_all();
      wakeCapture();
    });
  }

  void setAudioEnabled(bool enabled) override {
    audioEnabled_->store(enabled);
    control_.async([this, enabled] {
      if (audio_) audio_->setCorked(!enabled);
    });
  }

  const media::Clock* synchronizationClock() const override { return &media::monotonicClock(); }

 private:
  static StreamConfiguration sanitized(StreamConfiguration c) {
    c.width = std::max(c.width, 2);
    c.height = std::max(c.height, 2);
    if (c.pixelFormat == media::PixelBuffer::Format::yuv420) c.width &= ~1, c.height &= ~1;
    c.queueDepth = std::max(c.queueDepth, 1);
    if (!c.minimumFrameInterval.isNumeric() || c.minimumFrameInterval <= media::MediaTime::zero()) {
      c.minimumFrameInterval = media::MediaTime::make(1, 60);
    }
    return c;
  }

  // The queue depth, but for large frames no more than kFrameMemory of
  // them (and never fewer than kFewestFrames): frames waiting beyond that only
  // add latency behind an encoder that does not keep up, at 12 MB (4K, 4:2:0)
  // to 33 MB (4K BGRA) each. Enough for a 4K 4:2:0 recording to have all
  // eight: on a busy machine the encoder falls a few frames behind for a
  // moment and catches up, and with fewer the grabs in that moment would be
  // skipped. Buffers are made only when all the others are held.
  static std::size_t frameBuffers(const StreamConfiguration& c) {
    const std::size_t pixels = static_cast<std::size_t>(c.width) * static_cast<std::size_t>(c.height);
    const std::size_t bytes = c.pixelFormat == media::PixelBuffer::Format::yuv420 ? pixels * 3 / 2 : pixels * 4;
    const std::size_t fitting = std::max(kFrameMemory / bytes, kFewestFrames);
    return std::min(static_cast<std::size_t>(c.queueDepth), fitting);
  }

  bool running() const { return capture_.joinable(); }

  StreamFilter currentFilter() {
    std::lock_guard lock(mutex_);
    return filter_;
  }

  // Control queue only.
  void halt() {
    stopRequested_ = true;
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      tick_.notify_all();
    }
    wakeCapture();
    if (capture_.joinable()) capture_.join();
    inFlight_->count -= handoff_.close();
    if (convert_.joinable()) convert_.join();
    if (const int handler = skipped_.handlerBusy.exchange(0), conversion = skipped_.conversionBusy.exchange(0),
        buffer = skipped_.noBuffer.exchange(0);
        handler + conversion + buffer > 0) {
      log::debug("screen-stream", "frames skipped: {} with the handler behind, {} with the conversion behind, {} with "
                 "every buffer held", handler, conversion, buffer);
    }
    audio_.reset();
    // Updates the capture thread never took are answered: they apply to the next start.
    std::vector<Done> pending;
    {
      std::lock_guard lock(mutex_);
      pending.swap(pendingDone_);
      pendingTarget_.reset();
    }
    for (auto& done : pending) done(std::nullopt);
  }

  // Control queue only, before the threads start: the memory the first
  // frames need. Faulting it in while they come would hold them up.
  void warmUp(const Target& target) {
    if (!target.filter.windowId && !target.area.empty()) {
      warmAssembly_ = std::make_unique<ScreenFrameAssembly>(target.area.width, target.area.height);
    }
    if (yuv() && !warmConversion_) warmConversion_ = yuv420Converter(configuration_.width, configuration_.height);
    std::vector<media::PixelBufferRef> frames;
    for (int i = 0; i < kWarmFrames; ++i) {
      if (auto frame = pool_.takeKeptUncleared()) frames.push_back(std::move(frame));
    }
  }

  // Control queue only.
  void openSystemAudio() {
    auto enabled = audioEnabled_;
    auto output = &output_;
    thread::SerialQueue* queue = &handlerQueue_;
    auto stopped = stopped_;
    auto stream = pulse::PulseCaptureStream::open(
        kSystemAudioSource,
        {static_cast<unsigned>(configuration_.sampleRate), static_cast<unsigned>(configuration_.channelCount)},
        "system audio recording", /*followSource=*/true,
        [enabled, output, queue, stopped](const pulse::PulseCaptureStream::Buffer& buffer) {
          if (!enabled->load() || stopped->load()) return;
          queue->async([output, chunk = pulse::audioChunkOf(buffer)] {
            output->streamDidOutputAudio(chunk);
          });
        },
        [](std::string message) {
          log::warning("screen-stream", "system audio ended: {}", message);
        });
    if (!stream) {
      log::debug("screen-stream", "system audio is not available: {}", stream.error());
      return;
    }
    audio_ = std::move(*stream);
    audio_->setCorked(!enabled->load());
  }

  // Capture thread: one frame per interval until stopped or the target goes.
  void captureLoop() {
    thread::set_current_name("screen-capture");
    const auto interval = std::chrono::nanoseconds(
        configuration_.minimumFrameInterval.convertScale(1'000'000'000).value);
    auto next = Clock::now();
    // What the damage watch looks at (the window, or none: the screen). The
    // watch is none without the DAMAGE extension, and then every frame is grabbed.
    bool watching = false;
    std::optional<std::uint32_t> watched;
    std::unique_ptr<platform::DamageWatch> damage;
    std::optional<platform::Rect> area;  // where the watch looks: the display area, or the whole window
    std::shared_ptr<platform::ScreenAreaGrabber> grabber;
    if (configuration_.showsCursor) cursorSource_ = X11CursorSource::open();
    lastCursor_.reset();
    for (;;) {
      Target target;
      std::vector<Done> applied;
      drainWake();  // a wake-up from here on ends the waits below
      // Up to the tick, drawings are read as they come: the tick then knows when they came in.
      std::optional<platform::DamageWatch::Arrivals> drawn;
      if (damage) drawn = damage->followDrawing(area, next, wake_.get());
      {
        std::unique_lock lock(mutex_);
        tick_.wait_until(lock, next, [this] { return stopping_ || !pendingDone_.empty(); });
        if (stopping_) return;
        if (pendingTarget_) target_ = *std::exchange(pendingTarget_, std::nullopt);
        applied.swap(pendingDone_);
        target = target_;
      }
      for (auto& done : applied) done(std::nullopt);
      if (!applied.empty()) watching = false;  // a new filter: the next frame is taken whatever changed
      if (!applied.empty() && Clock::now() < next) continue;  // an update woke us early

      if (!watching || watched != target.filter.windowId) {
        watching = true;
        watched = target.filter.windowId;
        const auto& window = target.filter.windowId;
        damage = window ? platform::DamageWatch::watch(*window) : platform::DamageWatch::watchScreen();
        grabber.reset();
        if (!window) {
          grabber = platform::ScreenAreaGrabber::open(target.area, kGrabSlots);
          // Opening takes a while: frames are paced from its end.
          next = Clock::now();
        }
      }
      area = target.filter.windowId ? std::nullopt : std::optional(target.area);
      const Clock::time_point tick = next;
      if (damage && !cursorSource_ && !redrawNext_.load() && !damage->waitForDamage(area, {}, -1)) {
        // Nothing drawn since the last grab: this one waits for the next
        // drawing, up to one more interval, and is made the moment it comes,
        // and the frames after it are paced from there. A video drawing at
        // the frame rate is then looked at just after its pictures change,
        // instead of beside those changes, where jitter on either side shows
        // one picture twice and loses the next. (Something drawn already is
        // grabbed at its tick, which keeps the schedule.)
        if (damage->waitForDamage(area, next + interval, wake_.get())) {
          next = std::max(next, Clock::now());
        } else if (Clock::now() < next + interval) {
          continue;  // a stop or an update
        } else {
          next += interval;
        }
      }
      if (auto error = captureOne(target, damage.get(), grabber, next, next + interval)) {
        stopped_->store(true);
        // Told from the control queue, where a stop asked for first silences it.
        control_.async([this, error = *error] {
          if (!stopRequested_) output_.streamDidStop(error);
        });
        return;
      }
      // One drawing since the last grab, come in well before this tick: a
      // picture drawn once an interval whose clock runs a little ahead of
      // ours. Left alone, the ticks would come to lie just before its changes,
      // where any jitter puts two changes between two grabs (one never shown)
      // and none between the next two. The next tick comes a little sooner,
      // so that the grabs keep just after the changes; content drawn more
      // often than that, or just before the tick, keeps the interval.
      const bool drawingAhead =
          drawn && tick - drawn->latest > interval / 4 && drawn->latest - drawn->first < interval / 4;
      next += drawingAhead ? interval - interval / 32 : interval;
      // After a stall, carry on from now instead of catching up in a burst.
      if (const auto now = Clock::now(); next < now) next = now;
    }
  }

  // Capture thread: forgets earlier wake-ups, before the flags they stand
  // for are looked at again.
  void drainWake() {
    std::uint64_t count = 0;
    [[maybe_unused]] const auto read = ::read(wake_.get(), &count, sizeof count);
  }

  // Any thread, after setting the flag under the mutex: ends a wait for a drawing.
  void wakeCapture() {
    const std::uint64_t one = 1;
    // An eventfd only refuses a write when its counter is full, which one write cannot make it.
    [[maybe_unused]] const auto written = ::write(wake_.get(), &one, sizeof one);
  }

  // One grab handed over for conversion; an error stops the stream. Nothing
  // drawn since the last frame: no grab, an idle frame. Waits for the
  // conversion to free its slot up to `slotDeadline` (a moment of the slot's
  // conversion running late on a busy machine) and moves `due`, the frame's
  // moment, to when it got it; with the conversion further behind the frame
  // is skipped.
  std::optional<StreamError> captureOne(const Target& target, platform::DamageWatch* damage,
                                        std::shared_ptr<platform::ScreenAreaGrabber>& grabber, Clock::time_point& due,
                                        Clock::time_point slotDeadline) {
    // Skipped before the damage is taken, so that the change shows in the next frame.
    // Frames count from their hand-over until the handler has run them.
    if (inFlight_->count.load() >= configuration_.queueDepth) {
      ++skipped_.handlerBusy;
      return std::nullopt;
    }
    std::optional<int> slot = handoff_.reserve();
    if (!slot) {
      slot = handoff_.reserve(slotDeadline);
      if (!slot) {
        ++skipped_.conversionBusy;
        return std::nullopt;
      }
      due = std::max(due, Clock::now());
    }
    auto job = grabInto(*slot, target, damage, grabber);
    if (!job) {
      handoff_.cancel(*slot);
      return job.error();
    }
    if (!*job) {
      handoff_.cancel(*slot);
      return std::nullopt;
    }
    ++inFlight_->count;
    if (!handoff_.submit(*slot, std::move(**job))) --inFlight_->count;
    return std::nullopt;
  }

  // A grab of the target, an idle job when nothing was drawn, none when a
  // window is not shown.
  std::expected<std::optional<GrabJob>, StreamError> grabInto(
      int slot, const Target& target, platform::DamageWatch* damage,
      std::shared_ptr<platform::ScreenAreaGrabber>& grabber) {
    GrabJob job;
    job.area = target.area;
    std::vector<platform::Rect> parts;
    job.pts = media::monotonicClock().now();
    // A pointer that moved or changed its image is a change of the frame.
    if (cursorSource_) job.cursor = cursorSource_->current();
    const bool cursorChanged = job.cursor && (!lastCursor_ || !job.cursor->sameAs(*lastCursor_));
    // A frame the conversion skipped is taken again, changed or not.
    const bool retake = redrawNext_.exchange(false);
    const bool changed = cursorChanged || retake;
    if (target.filter.windowId) {
      if (damage != nullptr && !damage->takeDamage() && !changed) {
        // A closed window draws nothing: look for it all the same.
        if (auto gone = windowGone(*target.filter.windowId)) return std::unexpected(*gone);
        job.idle = true;
        return job;
      }
    } else if (damage != nullptr) {
      const auto drawn = damage->takeDamagedParts(target.area);
      if (drawn && drawn->empty() && !changed) {
        job.idle = true;
        return job;
      }
      if (drawn && !drawn->empty() && grabber) {
        // Where windows were left out last time is read again: the kept
        // picture holds them there, and the damage of one that went since
        // may not have come in yet.
        std::vector<platform::Rect> read = *drawn;
        read.insert(read.end(), leftOutLastTime_.begin(), leftOutLastTime_.end());
        parts = partsToRead(read, target.area);
      }
    }
    if (job.cursor) {
      lastCursor_ = job.cursor;
      if (target.filter.windowId) {
        const auto origin = cursorSource_->windowOrigin(*target.filter.windowId);
        if (origin) job.cursorOrigin = *origin;
        else job.cursor.reset();
      } else {
        job.cursorOrigin = {target.area.x, target.area.y};
        job.sourceWidth = target.area.width;
      }
    }
    if (target.filter.windowId) {
      auto picture = platform::grabWindow(*target.filter.windowId);
      if (!picture) {
        // Not shown now (minimised, another desktop): no frame.
        if (auto gone = windowGone(*target.filter.windowId)) return std::unexpected(*gone);
        return std::nullopt;
      }
      job.picture = std::make_unique<platform::RgbaImage>(std::move(*picture));
      job.sourceWidth = job.picture->width;
      return job;
    }
    if (grabber) {
      // Looked at on both sides of the grab: a window of ours hidden or moved
      // just after it is still in its pixels.
      auto before = platform::LeftOutWindows::find(target.area, target.filter.excludedWindowIds);
      if (!before) {
        return std::unexpected(StreamError{StreamError::Kind::failed, "The screen could not be read: " + before.error()});
      }
      if (auto placed = grabber->grab(slot, parts)) {
        auto leftOut = platform::LeftOutWindows::find(target.area, target.filter.excludedWindowIds, *before);
        if (!leftOut) {
          return std::unexpected(
              StreamError{StreamError::Kind::failed, "The screen could not be read: " + leftOut.error()});
        }
        leftOutLastTime_.clear();
        for (const platform::Rect& r : leftOut->parts()) {
          leftOutLastTime_.push_back({r.x - target.area.x, r.y - target.area.y, r.width, r.height});
        }
        job.grabber = grabber;
        job.parts = std::move(*placed);
        job.leftOut = std::move(*leftOut);
        return job;
      }
      // The screen changed under the kept segments (a smaller screen): go on
      // with plain grabs, which clip the area to the screen.
      grabber.reset();
    }
    auto grabbed = platform::grabScreen(target.area, target.filter.excludedWindowIds);
    if (!grabbed) {
      return std::unexpected(StreamError{StreamError::Kind::failed, "The screen could not be read: " + grabbed.error()});
    }
    job.picture = std::make_unique<platform::RgbaImage>(std::move(*grabbed));
    return job;
  }

  // Conversion thread: grabs into frames, in grab order, onto the handler queue.
  void convertLoop() {
    thread::set_current_name("screen-convert");
    std::unique_ptr<ScreenFrameAssembly> assembly = std::move(warmAssembly_);
    std::unique_ptr<backends::Yuv420Converter> conversion = std::move(warmConversion_);
    std::unique_ptr<media::PixelBuffer> bgra;  // 4:2:0 frames painted in BGRA first
    const FrameFit fit = configuration_.scalesToFit ? FrameFit::shrinkToFit : FrameFit::fill;
    while (auto next = handoff_.next()) {
      auto& [slot, job] = *next;
      if (job.idle) {
        // Holds no frame buffer, so it does not count against the queue depth
        // once it leaves conversion.
        handoff_.release(slot);
        --inFlight_->count;
        handlerQueue_.async([output = &output_, pts = job.pts] {
          output->streamDidOutputScreen(ScreenSample{nullptr, pts, {FrameInfo::Status::idle, {}, 1.0}});
        });
        continue;
      }
      if (!job.picture) takeParts(assembly, job, slot);
      handoff_.release(slot);
      // The assembly paints every pixel of the frame.
      media::PixelBufferRef image = pool_.takeKeptUncleared();
      if (!image) {
        // Every buffer is held: the frame is skipped, but what it read is
        // kept, and the next frame is taken whatever changed, so that a
        // screen that then stands still still shows its last change.
        --inFlight_->count;
        redrawNext_.store(true);
        ++skipped_.noBuffer;
        continue;
      }
      RectD content;
      if (!yuv()) {
        content = paint(job, assembly, fit, *image);
      } else if (!job.picture && job.leftOut.empty() && !job.cursor && assembly->width() == image->width &&
                 assembly->height() == image->height) {
        // The area's picture as it is: straight into the frame's planes.
        content = {0, 0, double(image->width), double(image->height)};
        toYuv(conversion, assembly->pixels(), assembly->width() * 4, *image);
      } else {
        // Anything more is painted as for BGRA frames first, in one kept frame.
        if (!bgra) bgra = std::make_unique<media::PixelBuffer>(media::PixelBuffer::black(image->width, image->height));
        content = paint(job, assembly, fit, *bgra);
        toYuv(conversion, bgra->bytes.data(), bgra->stride, *image);
      }
      ScreenSample sample{std::move(image), job.pts, {FrameInfo::Status::complete, content, 1.0}};
      handlerQueue_.async([output = &output_, inFlight = inFlight_, sample = std::move(sample)] {
        output->streamDidOutputScreen(sample);
        --inFlight->count;
      });
    }
  }

  bool yuv() const { return configuration_.pixelFormat == media::PixelBuffer::Format::yuv420; }

  // Conversion thread: a grab's picture into a BGRA frame, the pointer over
  // it when the stream shows it; the pixel rectangle the picture occupies.
  static RectD paint(GrabJob& job, std::unique_ptr<ScreenFrameAssembly>& assembly, FrameFit fit,
                     media::PixelBuffer& frame) {
    RectD content;
    if (job.picture) {
      if (!assembly) assembly = std::make_unique<ScreenFrameAssembly>(1, 1);
      const platform::RgbaImage& picture = *job.picture;
      content = assembly->fit(RgbaView{picture.pixels.data(), picture.width, picture.height, picture.width * 4},
                              frame, fit);
    } else if (job.leftOut.empty()) {
      content = assembly->fit(frame, fit);
    } else {
      platform::RgbaImage picture = assembly->toRgba();
      job.leftOut.paintBeneath(job.area, picture);
      content = assembly->fit(RgbaView{picture.pixels.data(), picture.width, picture.height, picture.width * 4},
                              frame, fit);
    }
    if (job.cursor) drawCursor(frame, content, job.cursorOrigin, job.sourceWidth, *job.cursor);
    return content;
  }

  // The media module's conversion (set up for that size), none when the
  // module could not be loaded: the recording's writers fail with the reason
  // before any frame is kept.
  static std::unique_ptr<backends::Yuv420Converter> yuv420Converter(int width, int height) {
    auto support = backends::mediaSupport();
    return support ? (*support)->yuv420Converter(width, height) : nullptr;
  }

  // Conversion thread: B, G, R, A or X rows of the frame's size into its 4:2:0 planes.
  static void toYuv(std::unique_ptr<backends::Yuv420Converter>& conversion, const std::uint8_t* pixels, int stride,
                    media::PixelBuffer& frame) {
    if (!conversion || !conversion->convert(pixels, stride, frame)) {
      // Made for another size (or not at all): once more for this one.
      conversion = yuv420Converter(frame.width, frame.height);
      if (conversion) conversion->convert(pixels, stride, frame);
    }
  }

  // Conversion thread: the parts a display grab read, into the area's picture.
  static void takeParts(std::unique_ptr<ScreenFrameAssembly>& assembly, const GrabJob& job, int slot) {
    if (!assembly || assembly->width() != job.area.width || assembly->height() != job.area.height) {
      assembly = std::make_unique<ScreenFrameAssembly>(job.area.width, job.area.height);
    }
    std::vector<ScreenFrameAssembly::Part> parts;
    for (const auto& part : job.parts) parts.push_back({part.rect, job.grabber->pixels(slot) + part.offset});
    assembly->take(parts);
  }

  static std::optional<StreamError> windowGone(std::uint32_t id) {
    const auto exists = platform::capturableWindows(std::span(&id, 1), false);
    if (exists && exists->empty()) return StreamError{StreamError::Kind::targetGone, kWindowGone};
    return std::nullopt;
  }

  const StreamConfiguration configuration_;
  ScreenStreamOutput& output_;
  thread::SerialQueue& handlerQueue_;
  media::PixelBufferPool pool_;
  const std::shared_ptr<InFlight> inFlight_ = std::make_shared<InFlight>();
  const std::shared_ptr<std::atomic<bool>> stopped_ = std::make_shared<std::atomic<bool>>(false);
  // Set by the conversion when it skipped a frame for want of a buffer.
  std::atomic<bool> redrawNext_{false};
  // Frames skipped since the start, and why; told when the capture ends.
  struct {
    std::atomic<int> handlerBusy{0};
    std::atomic<int> conversionBusy{0};
    std::atomic<int> noBuffer{0};
  } skipped_;
  FrameHandoff<GrabJob> handoff_{kGrabSlots};

  std::mutex mutex_;  // guards the fields below; a leaf
  std::condition_variable tick_;
  StreamFilter filter_;
  Target target_;
  std::optional<Target> pendingTarget_;
  std::vector<Done> pendingDone_;
  bool stopping_ = false;

  const std::shared_ptr<std::atomic<bool>> audioEnabled_;
  // An eventfd written when a stop or an update wants the capture thread,
  // which may be waiting for a drawing rather than on tick_.
  const os::UniqueFd wake_{::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};
  // Capture thread only: the pointer's source while the stream shows it,
  // and the pointer in the last frame.
  std::unique_ptr<X11CursorSource> cursorSource_;
  std::optional<CursorPicture> lastCursor_;
  // Where the last grab had windows left out, in the area's own
  // coordinates. Capture thread only.
  std::vector<platform::Rect> leftOutLastTime_;
  // Control queue only.
  bool stopRequested_ = false;
  std::thread capture_;
  std::thread convert_;
  // Made by warmUp, taken by the conversion thread when it starts.
  std::unique_ptr<ScreenFrameAssembly> warmAssembly_;
  std::unique_ptr<backends::Yuv420Converter> warmConversion_;
  std::unique_ptr<pulse::PulseCaptureStream> audio_;
  // Starts, stops, filter updates and their answers, in call order. Last, so
  // that it ends before anything it uses.
  thread::SerialQueue control_{"screen-stream"};
};

class X11ScreenStreamFactory final : public ScreenStreamFactory {
 public:
  std::unique_ptr<ScreenStream> make(StreamFilter filter, StreamConfiguration configuration,
                                     ScreenStreamOutput& output, thread::SerialQueue& handlerQueue) override {
    return std::make_unique<X11ScreenStream>(std::move(filter), configuration, output, handlerQueue);
  }
};

}  // namespace

std::shared_ptr<ScreenStreamFactory> x11ScreenStreamFactory() { return std::make_shared<X11ScreenStreamFactory>(); }

}  // namespace marvokel::daemon
