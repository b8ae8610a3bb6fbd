#include "daemon/platform/V4l2CameraSystem.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

#include <fmt/format.h>

#include "common/os/UniqueFd.h"
#include "common/thread/SerialQueue.h"
#include "common/thread/ThreadName.h"
#include "daemon/platform/CameraFrameConverter.h"
#include "daemon/platform/V4l2Cameras.h"

namespace marvokel::daemon::backends {
namespace {

// The "high quality" preset: the largest size that fits 1280x720.
constexpr std::uint32_t kMaxWidth = 1280;
constexpr std::uint32_t kMaxHeight = 720;
constexpr std::uint32_t kBufferCount = 4;
// How long the capture thread waits for a frame before it looks again.
constexpr int kPollTimeoutMs = 500;

int xioctl(int fd, unsigned long request, void* arg) {
  int result;
  do {
    result = ::ioctl(fd, request, arg);
  } while (result == -1 && errno == EINTR);
  return result;
}

struct Choice {
  std::uint32_t fourcc = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The largest YUYV or MJPEG size within the limit; MJPEG wins a tie, since
// it needs less of the bus at the same size.
std::optional<Choice> chooseFormat(int fd) {
  std::optional<Choice> best;
  const auto consider = [&](std::uint32_t fourcc, std::uint32_t w, std::uint32_t h) {
    if (w == 0 || h == 0 || w > kMaxWidth || h > kMaxHeight) return;
    const std::uint64_t area = std::uint64_t(w) * h;
    const std::uint64_t bestArea = best ? std::uint64_t(best->width) * best->height : 0;
    if (!best || area > bestArea || (area == bestArea && fourcc == V4L2_PIX_FMT_MJPEG)) best = Choice{fourcc, w, h};
  };
  v4l2_fmtdesc description{};
  description.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  for (description.index = 0; xioctl(fd, VIDIOC_ENUM_FMT, &description) == 0; ++description.index) {
    const std::uint32_t fourcc = description.pixelformat;
    if (fourcc != V4L2_PIX_FMT_YUYV && fourcc != V4L2_PIX_FMT_MJPEG) continue;
    v4l2_frmsizeenum size{};
    size.pixel_format = fourcc;
    for (size.index = 0; xioctl(fd, VIDIOC_ENUM_FRAMESIZES, &size) == 0; ++size.index) {
      if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
        consider(fourcc, size.discrete.width, size.discrete.height);
      } else {
        // Stepwise or continuous: the limit itself, snapped down to the steps.
        const auto& s = size.stepwise;
        const auto snap = [](std::uint32_t limit, std::uint32_t min, std::uint32_t max, std::uint32_t step) {
          std::uint32_t v = std::min(limit, max);
          if (v < min) return 0u;
          if (step > 1) v = min + (v - min) / step * step;
          return v;
        };
        consider(fourcc, snap(kMaxWidth, s.min_width, s.max_width, s.step_width),
                 snap(kMaxHeight, s.min_height, s.max_height, s.step_height));
        break;
      }
    }
  }
  return best;
}

class V4l2Session final : public CameraSession {
 public:
  explicit V4l2Session(os::UniqueFd fd) : fd_(std::move(fd)) {
    v4l2_format current{};
    current.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (const auto choice = chooseFormat(fd_.get())) {
      v4l2_format wanted{};
      wanted.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      wanted.fmt.pix.width = choice->width;
      wanted.fmt.pix.height = choice->height;
      wanted.fmt.pix.pixelformat = choice->fourcc;
      wanted.fmt.pix.field = V4L2_FIELD_ANY;
      // EBUSY: another program streams from the camera.
      if (xioctl(fd_.get(), VIDIOC_S_FMT, &wanted) != 0) {
        inputAccepted_ = errno != EBUSY;
      } else {
        current = wanted;
      }
    }
    if (current.fmt.pix.width == 0 && xioctl(fd_.get(), VIDIOC_G_FMT, &current) != 0) current = {};
    if (current.fmt.pix.width > 0 && current.fmt.pix.height > 0) {
      size_ = CameraSize{int(current.fmt.pix.width), int(current.fmt.pix.height)};
      fourcc_ = current.fmt.pix.pixelformat;
      bytesPerLine_ = current.fmt.pix.bytesperline;
    }
  }

  ~V4l2Session() override {
    stopRunning();
    removeInputsAndOutputs();
  }

  bool canAddInput() const override { return inputAccepted_; }
  std::optional<CameraSize> activeFormatSize() const override { return size_; }

  bool addVideoOutput(FrameHandler onFrame, thread::SerialQueue& queue, bool discardsLateFrames) override {
    if (!size_ || (fourcc_ != V4L2_PIX_FMT_YUYV && fourcc_ != V4L2_PIX_FMT_MJPEG)) return false;
    // A padded YUYV line is not what the converter reads.
    if (fourcc_ == V4L2_PIX_FMT_YUYV && bytesPerLine_ != 0 && bytesPerLine_ != std::uint32_t(size_->width) * 2) {
      return false;
    }
    std::lock_guard lock(mutex_);
    output_ = Output{std::move(onFrame), &queue, discardsLateFrames, std::make_shared<std::atomic<bool>>(false)};
    return true;
  }

  void setRuntimeErrorHandler(ErrorHandler onError) override {
    std::lock_guard lock(mutex_);
    onError_ = std::move(onError);
  }

  void startRunning() override {
    if (running_ || !fd_) return;
    if (!mapBuffers() || !queueAll()) {
      unmapBuffers();
      return;
    }
    v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (xioctl(fd_.get(), VIDIOC_STREAMON, &type) != 0) {
      unmapBuffers();
      return;
    }
    stopFd_ = os::UniqueFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!stopFd_) {
      xioctl(fd_.get(), VIDIOC_STREAMOFF, &type);
      unmapBuffers();
      return;
    }
    running_ = true;
    thread_ = std::thread([this] { captureLoop(); });
  }

  bool isRunning() const override { return running_; }

  void stopRunning() override {
    if (thread_.joinable()) {
      const std::uint64_t one = 1;
      [[maybe_unused]] const auto written = ::write(stopFd_.get(), &one, sizeof one);
      thread_.join();
    }
    running_ = false;
    if (!buffers_.empty() && fd_) {
      v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      xioctl(fd_.get(), VIDIOC_STREAMOFF, &type);
    }
    unmapBuffers();
    stopFd_ = os::UniqueFd();
  }

  void removeInputsAndOutputs() override {
    stopRunning();
    std::lock_guard lock(mutex_);
    output_.reset();
    onError_ = nullptr;
    fd_ = os::UniqueFd();
  }

  const media::Clock* synchronizationClock() const override { return &media::monotonicClock(); }

 private:
  struct Mapped {
    void* start = MAP_FAILED;
    std::size_t length = 0;
  };
  struct Output {
    FrameHandler onFrame;
    thread::SerialQueue* queue;
    bool discardsLateFrames;
    std::shared_ptr<std::atomic<bool>> busy;
  };

  bool mapBuffers() {
    v4l2_requestbuffers request{};
    request.count = kBufferCount;
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    if (xioctl(fd_.get(), VIDIOC_REQBUFS, &request) != 0 || request.count == 0) return false;
    for (std::uint32_t i = 0; i < request.count; ++i) {
      v4l2_buffer buffer{};
      buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      buffer.memory = V4L2_MEMORY_MMAP;
      buffer.index = i;
      if (xioctl(fd_.get(), VIDIOC_QUERYBUF, &buffer) != 0) return false;
      void* start = ::mmap(nullptr, buffer.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_.get(), buffer.m.offset);
      if (start == MAP_FAILED) return false;
      buffers_.push_back({start, buffer.length});
    }
    return true;
  }

  bool queueAll() {
    for (std::uint32_t i = 0; i < buffers_.size(); ++i) {
      if (!requeue(i)) return false;
    }
    return true;
  }

  bool requeue(std::uint32_t index) {
    v4l2_buffer buffer{};
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    buffer.index = index;
    return xioctl(fd_.get(), VIDIOC_QBUF, &buffer) == 0;
  }

  void unmapBuffers() {
    for (const auto& mapped : buffers_) {
      if (mapped.start != MAP_FAILED) ::munmap(mapped.start, mapped.length);
    }
    const bool hadBuffers = !buffers_.empty();
    buffers_.clear();
    if (hadBuffers && fd_) {
      v4l2_requestbuffers release{};
      release.count = 0;
      release.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      release.memory = V4L2_MEMORY_MMAP;
      xioctl(fd_.get(), VIDIOC_REQBUFS, &release);
    }
  }

  void fail(const std::string& message) {
    running_ = false;
    ErrorHandler handler;
    {
      std::lock_guard lock(mutex_);
      handler = onError_;
    }
    if (handler) handler(message);
  }

  void captureLoop() {
    thread::set_current_name("camera-capture");
    CameraFrameConverter converter(
        fourcc_ == V4L2_PIX_FMT_MJPEG ? CameraFrameConverter::Format::mjpeg : CameraFrameConverter::Format::yuyv,
        size_->width, size_->height);
    if (converter.error()) return fail(*converter.error());
    for (;;) {
      pollfd fds[2] = {{fd_.get(), POLLIN, 0}, {stopFd_.get(), POLLIN, 0}};
      const int ready = ::poll(fds, 2, kPollTimeoutMs);
      if (ready < 0 && errno == EINTR) continue;
      if (fds[1].revents != 0) return;
      if (ready < 0 || (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL))) {
        return fail("The camera stopped delivering frames");
      }
      if (ready == 0) continue;
      // Take every frame that is ready and keep only the newest.
      std::optional<v4l2_buffer> newest;
      for (;;) {
        v4l2_buffer buffer{};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        if (xioctl(fd_.get(), VIDIOC_DQBUF, &buffer) != 0) {
          if (errno == EAGAIN) break;
          if (errno == ENODEV) return fail("The camera was disconnected");
          return fail(fmt::format("The camera failed: {}", std::strerror(errno)));
        }
        if (newest) requeue(newest->index);
        newest = buffer;
      }
      if (!newest) continue;
      deliver(*newest, converter);
      if (!requeue(newest->index)) return fail("The camera stopped delivering frames");
    }
  }

  void deliver(const v4l2_buffer& buffer, CameraFrameConverter& converter) {
    if (buffer.flags & V4L2_BUF_FLAG_ERROR) return;
    std::optional<Output> output;
    {
      std::lock_guard lock(mutex_);
      output = output_;
    }
    if (!output || !output->onFrame) return;
    if (output->discardsLateFrames && output->busy->load()) return;
    const auto& mapped = buffers_[buffer.index];
    const std::size_t used = std::min<std::size_t>(buffer.bytesused, mapped.length);
    auto image = converter.convert({static_cast<const std::uint8_t*>(mapped.start), used});
    if (!image) return;
    media::MediaTime pts;
    if ((buffer.flags & V4L2_BUF_FLAG_TIMESTAMP_MASK) == V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC) {
      pts = media::MediaTime::fromNanoseconds(std::int64_t(buffer.timestamp.tv_sec) * 1'000'000'000 +
                                              std::int64_t(buffer.timestamp.tv_usec) * 1000);
    } else {
      pts = media::monotonicClock().now();
    }
    output->busy->store(true);
    output->queue->async([output = *output, frame = CameraFrame{std::move(image), pts}] {
      output.onFrame(frame);
      output.busy->store(false);
    });
  }

  os::UniqueFd fd_;
  bool inputAccepted_ = true;
  std::optional<CameraSize> size_;
  std::uint32_t fourcc_ = 0;
  std::uint32_t bytesPerLine_ = 0;
  std::vector<Mapped> buffers_;   // owner's thread while stopped, capture thread while running
  os::UniqueFd stopFd_;
  std::thread thread_;
  std::atomic<bool> running_ = false;
  std::mutex mutex_;
  std::optional<Output> output_;  // guarded by mutex_
  ErrorHandler onError_;          // guarded by mutex_
};

class V4l2CameraSystem final : public CameraSystem {
 public:
  explicit V4l2CameraSystem(std::string devDir) : devDir_(std::move(devDir)) {}

  std::vector<CameraDevice> devices() override {
    std::vector<CameraDevice> list;
    for (auto& camera : v4l2::listV4l2Cameras(devDir_)) list.push_back({camera.id, camera.label});
    return list;
  }

  std::optional<CameraDevice> defaultDevice() override {
    auto list = devices();
    if (list.empty()) return std::nullopt;
    return list.front();
  }

  std::expected<std::unique_ptr<CameraSession>, CameraInputError> openSession(const CameraDevice& device) override {
    os::UniqueFd fd(::open(device.uniqueID.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    if (!fd) {
      if (errno == EACCES || errno == EPERM) {
        return std::unexpected(CameraInputError{CameraInputError::Kind::accessDenied, "Camera access denied"});
      }
      return std::unexpected(CameraInputError{CameraInputError::Kind::unavailable,
                                              fmt::format("Cannot open camera {}: {}", device.uniqueID,
                                                          std::strerror(errno))});
    }
    return std::make_unique<V4l2Session>(std::move(fd));
  }

 private:
  std::string devDir_;
};

}  // namespace

std::shared_ptr<CameraSystem> v4l2CameraSystem(std::string devDir) {
  return std::make_shared<V4l2CameraSystem>(std::move(devDir));
}

}  // namespace marvokel::daemon::backends

namespace marvokel::daemon {

std::shared_ptr<CameraSystem> systemCameras() { return backends::v4l2CameraSystem(); }

}  // namespace marvokel::daemon
