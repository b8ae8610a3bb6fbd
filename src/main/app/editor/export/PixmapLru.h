#pragma once

#include <QImage>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

// A process-wide cache of pixel buffers: most recently used first, at most
// two entries and 24 MiB. The lock is held for lookups and insertions only,
// never while decoding or drawing.
namespace marvokel::window {

using SharedPixmap = std::shared_ptr<const QImage>;

inline constexpr std::int64_t kPixmapCacheBytes = 24 * 1024 * 1024;

template <typename Key>
class PixmapLru {
 public:
  // `store_oversized`: whether a buffer larger than the whole budget is kept
  // (alone) or not stored at all.
  explicit PixmapLru(bool store_oversized) : store_oversized_(store_oversized) {}

  SharedPixmap find(const Key& key) {
    std::lock_guard lock(mutex_);
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->first == key) {
        entries_.splice(entries_.begin(), entries_, it);
        return entries_.front().second;
      }
    }
    return nullptr;
  }

  void insert(const Key& key, SharedPixmap pixmap) {
    const std::int64_t size = pixmap->sizeInBytes();
    if (!store_oversized_ && size > kPixmapCacheBytes) return;
    std::lock_guard lock(mutex_);
    // Another thread may have added the same key meanwhile.
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->first == key) {
        total_ -= it->second->sizeInBytes();
        entries_.erase(it);
        break;
      }
    }
    while (!entries_.empty() && (entries_.size() >= 2 || total_ > kPixmapCacheBytes - size)) {
      total_ -= entries_.back().second->sizeInBytes();
      entries_.pop_back();
    }
    entries_.emplace_front(key, std::move(pixmap));
    total_ += size;
  }

  void clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
    total_ = 0;
  }

  std::size_t size() {
    std::lock_guard lock(mutex_);
    return entries_.size();
  }

 private:
  std::mutex mutex_;
  std::list<std::pair<Key, SharedPixmap>> entries_;
  std::int64_t total_ = 0;
  bool store_oversized_;
};

}  // namespace marvokel::window
