#include "daemon/platform/LibavSupport.h"

extern "C" {
#include <libavutil/log.h>
}

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "common/log/Log.h"

namespace marvokel::daemon::libav {

std::string errorText(const std::string& what, int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return what + ": " + text;
}

namespace {

// libav hands out lines in pieces; each thread gathers its own until the newline.
thread_local std::string pendingLine;
thread_local int pendingLevel = AV_LOG_WARNING;

void logCallback(void* object, int level, const char* format, va_list args) {
  if (level > AV_LOG_WARNING) return;
  char piece[1024];
  int printPrefix = pendingLine.empty() ? 1 : 0;
  pendingLevel = pendingLine.empty() ? level : std::min(pendingLevel, level);
  av_log_format_line2(object, level, format, args, piece, sizeof piece, &printPrefix);
  pendingLine += piece;
  if (pendingLine.empty() || pendingLine.back() != '\n') return;
  pendingLine.pop_back();
  log::write(pendingLevel <= AV_LOG_ERROR ? log::Level::error : log::Level::warning, "[libav] " + pendingLine);
  pendingLine.clear();
}

}  // namespace

void routeLogOnce() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_callback(logCallback); });
}

namespace {
constexpr int kIoBufferSize = 64 * 1024;
}

OutputFile::OutputFile(std::string path, os::UniqueFd fd) : path_(std::move(path)), fd_(std::move(fd)) {}

std::expected<std::unique_ptr<OutputFile>, std::string> OutputFile::create(const std::string& path,
                                                                         const char* muxer) {
  os::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd) return std::unexpected("Could not create " + path + ": " + std::strerror(errno));
  struct stat identity{};
  if (::fstat(fd.get(), &identity) != 0) {
    int error = errno;
    ::unlink(path.c_str());
    return std::unexpected("Could not create " + path + ": " + std::strerror(error));
  }
  std::unique_ptr<OutputFile> file(new OutputFile(path, std::move(fd)));
  file->device_ = identity.st_dev;
  file->inode_ = identity.st_ino;
  int status = avformat_alloc_output_context2(&file->format_, nullptr, muxer, nullptr);
  if (status < 0 || !file->format_) {
    file->discard();
    return std::unexpected(errorText("Could not set up the " + std::string(muxer) + " muxer", status));
  }
  auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferSize));
  file->io_ = buffer ? avio_alloc_context(buffer, kIoBufferSize, 1, file.get(), nullptr, &OutputFile::writeBytes,
                                          &OutputFile::seek)
                     : nullptr;
  if (!file->io_) {
    av_free(buffer);
    file->discard();
    return std::unexpected(std::string("Could not set up file output: out of memory"));
  }
  file->format_->pb = file->io_;
  // Muxers look at the name (the M4A muxer checks the extension).
  file->format_->url = av_strdup(path.c_str());
  // Each fragment goes to the file as soon as the muxer completes it.
  file->format_->flags |= AVFMT_FLAG_CUSTOM_IO | AVFMT_FLAG_FLUSH_PACKETS;
  file->syncQueue_ = std::make_unique<thread::SerialQueue>("file-sync");
  return file;
}

OutputFile::~OutputFile() {
  // A file we created but never began writing is ours and empty: leave nothing behind.
  if (!headerWritten_ && !discarded_)
    discard();
  else
    release();
}

int OutputFile::writeBytes(void* opaque, uint8_t* buffer, int size) {
  auto* file = static_cast<OutputFile*>(opaque);
  int written = 0;
  while (written < size) {
    ssize_t n = ::write(file->fd_.get(), buffer + written, std::size_t(size - written));
    if (n < 0) {
      if (errno == EINTR) continue;
      return AVERROR(errno);
    }
    written += int(n);
  }
  file->syncSoon();
  return written;
}

void OutputFile::syncSoon() {
  const auto now = std::chrono::steady_clock::now();
  if (now - lastSync_ < kSyncInterval || syncing_.exchange(true)) return;
  lastSync_ = now;
  syncQueue_->async([this] {
    // A failure shows again at the final sync, which reports it.
    (void)::fdatasync(fd_.get());
    syncing_ = false;
  });
}

int64_t OutputFile::seek(void* opaque, int64_t offset, int whence) {
  auto* file = static_cast<OutputFile*>(opaque);
  if (whence & AVSEEK_SIZE) {
    struct stat info{};
    if (::fstat(file->fd_.get(), &info) != 0) return AVERROR(errno);
    return info.st_size;
  }
  off_t position = ::lseek(file->fd_.get(), offset, whence & ~AVSEEK_FORCE);
  return position < 0 ? AVERROR(errno) : position;
}

std::optional<std::string> OutputFile::writeHeader() {
  AVDictionary* options = nullptr;
  // A header without samples, then self-contained fragments: whatever reached
  // the disk stays playable.
  av_dict_set(&options, "movflags", "+empty_moov+default_base_moof+frag_keyframe", 0);
  av_dict_set_int(&options, "frag_duration", kFragmentDuration.count(), 0);
  int status = avformat_write_header(format_, &options);
  av_dict_free(&options);
  if (status < 0) return errorText("Could not write the file header", status);
  headerWritten_ = true;
  return std::nullopt;
}

std::optional<std::string> OutputFile::writePacket(AVPacket* packet) {
  int status = av_write_frame(format_, packet);
  if (status < 0) return errorText("Could not write to " + path_, status);
  return std::nullopt;
}

std::optional<std::string> OutputFile::finish() {
  std::optional<std::string> error;
  int status = av_write_trailer(format_);
  if (status < 0) error = errorText("Could not complete " + path_, status);
  avio_flush(io_);
  if (!error && io_->error < 0) error = errorText("Could not write to " + path_, io_->error);
  if (!error && ::fsync(fd_.get()) != 0) error = "Could not sync " + path_ + ": " + std::strerror(errno);
  release();
  return error;
}

void OutputFile::discard() {
  release();
  if (discarded_) return;
  discarded_ = true;
  // Only the file we created: a path that now names another file stays.
  struct stat now{};
  if (::lstat(path_.c_str(), &now) == 0 && now.st_dev == device_ && now.st_ino == inode_) ::unlink(path_.c_str());
}

void OutputFile::release() {
  // A data sync still running uses the descriptor.
  if (syncQueue_) syncQueue_->sync([] {});
  if (format_) {
    avformat_free_context(format_);
    format_ = nullptr;
  }
  if (io_) {
    av_freep(&io_->buffer);
    avio_context_free(&io_);
  }
  fd_.reset();
}

}  // namespace marvokel::daemon::libav
