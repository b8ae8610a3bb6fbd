#pragma once

// Owners for what libav hands out, its error texts, and the file a muxer
// writes into. Only the daemon's libav code (writers, camera frame
// conversion) includes this.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "common/os/UniqueFd.h"
#include "common/thread/SerialQueue.h"

namespace marvokel::daemon::libav {

struct CodecContextFree {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwsFree {
  void operator()(SwsContext* s) const { sws_freeContext(s); }
};
struct SwrFree {
  void operator()(SwrContext* s) const { swr_free(&s); }
};
struct FifoFree {
  void operator()(AVAudioFifo* f) const { av_audio_fifo_free(f); }
};
using CodecContext = std::unique_ptr<AVCodecContext, CodecContextFree>;
using Frame = std::unique_ptr<AVFrame, FrameFree>;
using Packet = std::unique_ptr<AVPacket, PacketFree>;
using Scaler = std::unique_ptr<SwsContext, SwsFree>;
using Resampler = std::unique_ptr<SwrContext, SwrFree>;
using AudioFifo = std::unique_ptr<AVAudioFifo, FifoFree>;

// "what: libav's text for code".
std::string errorText(const std::string& what, int code);

// Sends libav's warnings and errors to standard error as whole lines led by
// "[libav] "; quieter levels are dropped. Installed once per process.
void routeLogOnce();

// One output file with one muxer. The file is created exclusively and
// without following a symbolic link at the end of the path; the muxer writes
// through our own I/O context on that descriptor.
//
// The file is written as a fragmented QuickTime/MPEG-4 file (an empty movie
// header, then a fragment about every `kFragmentDuration`), and what the muxer
// hands over is pushed to the file at once: a process that dies, or a
// machine that loses power, leaves a file that plays up to its last complete
// fragment. The data written is synced to the disk about once a second, off
// the writer thread.
class OutputFile {
 public:
  // Half a second, so that what a kill loses is the encoder's lag and at most
  // this (the recorder keeps the encoder's lag near half a second, too).
  static constexpr std::chrono::microseconds kFragmentDuration{500'000};
  static constexpr std::chrono::milliseconds kSyncInterval{1000};

  static std::expected<std::unique_ptr<OutputFile>, std::string> create(const std::string& path,
                                                                       const char* muxer);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  AVFormatContext* context() { return format_; }
  const std::string& path() const { return path_; }
  // Errors come back as text.
  std::optional<std::string> writeHeader();
  std::optional<std::string> writePacket(AVPacket* packet);
  // Trailer, flush and sync; the descriptor is closed afterwards.
  std::optional<std::string> finish();
  // Closes and deletes the file (also after `finish`).
  void discard();

 private:
  OutputFile(std::string path, os::UniqueFd fd);
  static int writeBytes(void* opaque, uint8_t* buffer, int size);
  static int64_t seek(void* opaque, int64_t offset, int whence);
  // Asks the sync queue for a data sync when the last one is a while ago.
  void syncSoon();
  void release();

  std::string path_;
  os::UniqueFd fd_;
  AVFormatContext* format_ = nullptr;
  AVIOContext* io_ = nullptr;
  dev_t device_ = 0;  // identity of the file we created
  ino_t inode_ = 0;
  bool headerWritten_ = false;
  bool discarded_ = false;
  std::chrono::steady_clock::time_point lastSync_{};  // writer thread
  std::atomic<bool> syncing_{false};
  // Syncs the descriptor while the writer goes on; drained before it closes.
  std::unique_ptr<thread::SerialQueue> syncQueue_;
};

}  // namespace marvokel::daemon::libav
