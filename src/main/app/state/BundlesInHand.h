#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

namespace marvokel::state {

// Recording bundles this run is handing over (stop, discard, a lost
// recording kept): their files stop changing before their project is
// written, and the look for recordings an earlier run left passes them by.
// Any thread.
class BundlesInHand : public std::enable_shared_from_this<BundlesInHand> {
 public:
  // The bundle stays in hand while the hold lives (on any thread).
  class Hold {
   public:
    Hold(std::shared_ptr<BundlesInHand> owner, std::filesystem::path bundle);
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

   private:
    std::shared_ptr<BundlesInHand> owner_;
    std::filesystem::path bundle_;
  };

  std::shared_ptr<const Hold> hold(std::filesystem::path bundle);
  std::vector<std::filesystem::path> held() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::filesystem::path> held_;  // guarded by mutex_; once per hold
};

}  // namespace marvokel::state
