#include "app/video/audio/PcmStore.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "common/files/ScratchFile.h"
#include "common/os/WriteAll.h"

namespace marvokel::audio {

namespace {
constexpr std::size_t kWriteSamples = 1 << 18;  // 512 KiB a write

std::expected<os::UniqueFd, std::string> open_sound_file() {
  auto cache = files::user_cache_dir();
  if (!cache) return std::unexpected(cache.error());
  return files::open_unnamed_file(*cache / "sound");
}
}  // namespace

PcmStore::PcmStore(PcmBuffer samples) : memory_(std::move(samples)), size_(memory_.size()) {}

PcmStore::PcmStore(os::UniqueFd file, std::size_t samples) : file_(std::move(file)), size_(samples) {}

void PcmStore::read(std::size_t at, std::span<std::int16_t> out) const {
  const std::size_t available = at < size_ ? std::min(out.size(), size_ - at) : 0;
  if (!file_) {
    if (available > 0) std::copy_n(memory_.begin() + static_cast<std::ptrdiff_t>(at), available, out.begin());
  } else {
    auto* bytes = reinterpret_cast<char*>(out.data());
    std::size_t done = 0;
    const std::size_t wanted = available * sizeof(std::int16_t);
    while (done < wanted) {
      const ssize_t got = ::pread(file_.get(), bytes + done, wanted - done,
                                  static_cast<off_t>(at * sizeof(std::int16_t) + done));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      done += static_cast<std::size_t>(got);
    }
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(done / sizeof(std::int16_t)),
              out.begin() + static_cast<std::ptrdiff_t>(available), std::int16_t{0});
  }
  std::fill(out.begin() + static_cast<std::ptrdiff_t>(available), out.end(), std::int16_t{0});
}

PcmBuffer PcmStore::samples() const {
  if (!file_) return memory_;
  PcmBuffer all(size_);
  read(0, all);
  return all;
}

PcmStoreWriter::PcmStoreWriter() {
  // Without a scratch file the samples stay in memory: the sound still plays.
  if (auto file = open_sound_file()) {
    file_ = std::move(*file);
    pending_.reserve(kWriteSamples * 2);
  }
}

bool PcmStoreWriter::append(std::span<const std::int16_t> samples) {
  if (failed_) return false;
  pending_.insert(pending_.end(), samples.begin(), samples.end());
  size_ += samples.size();
  if (file_ && pending_.size() >= kWriteSamples) return flush();
  return true;
}

bool PcmStoreWriter::flush() {
  const std::string_view bytes(reinterpret_cast<const char*>(pending_.data()), pending_.size() * sizeof(std::int16_t));
  if (!os::write_all(file_.get(), bytes)) {
    failed_ = true;
    return false;
  }
  pending_.clear();
  return true;
}

SharedPcm PcmStoreWriter::finish() && {
  if (failed_) return nullptr;
  if (!file_) return std::make_shared<const PcmStore>(std::move(pending_));
  if (!pending_.empty() && !flush()) return nullptr;
  return std::make_shared<const PcmStore>(std::move(file_), size_);
}

}  // namespace marvokel::audio
