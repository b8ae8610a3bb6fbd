#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "common/os/UniqueFd.h"

// Where decoded sound is kept: samples (signed 16-bit, interleaved stereo) in
// memory, or in an unnamed scratch file on disk that preview and export read
// a window at a time, so a long recording's sound costs no memory per hour.
namespace marvokel::audio {

using PcmBuffer = std::vector<std::int16_t>;

class PcmStore {
 public:
  explicit PcmStore(PcmBuffer samples);
  // `samples` samples of host byte order at the start of `file`.
  PcmStore(os::UniqueFd file, std::size_t samples);

  std::size_t size() const { return size_; }
  bool on_disk() const { return file_.valid(); }
  // Samples [at, at + out.size()) into `out`; zeros past the end (and where
  // the disk fails to answer). Safe from any thread.
  void read(std::size_t at, std::span<std::int16_t> out) const;
  // The whole, in memory (tests and short sounds).
  PcmBuffer samples() const;

 private:
  PcmBuffer memory_;
  os::UniqueFd file_;
  std::size_t size_ = 0;
};

// Shared read-only by caches, sources, the export and the audio thread.
using SharedPcm = std::shared_ptr<const PcmStore>;

// Builds a store from samples appended in order: on disk in the user's cache
// folder, or in memory when no scratch file can be made there.
class PcmStoreWriter {
 public:
  PcmStoreWriter();
  PcmStoreWriter(PcmStoreWriter&&) = default;
  PcmStoreWriter& operator=(PcmStoreWriter&&) = default;

  // False once the disk failed; the store is then not to be used.
  bool append(std::span<const std::int16_t> samples);
  SharedPcm finish() &&;
  std::size_t size() const { return size_; }

 private:
  bool flush();

  os::UniqueFd file_;
  PcmBuffer pending_;  // gathered into large writes; everything when in memory
  std::size_t size_ = 0;
  bool failed_ = false;
};

}  // namespace marvokel::audio
