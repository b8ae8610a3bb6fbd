#pragma once

#include <functional>
#include <memory>
#include <mutex>

class QObject;

namespace marvokel::scroll {

// Hands work from any thread to a UI-thread object. The object's owner calls
// `close` before destroying it; work posted afterwards, or still queued when
// the object goes, is dropped. Shared by the threads that post.
class UiPoster {
 public:
  explicit UiPoster(QObject* target) : target_(target) {}

  void post(std::function<void()> work);
  void close();

 private:
  std::mutex mutex_;
  QObject* target_;  // guarded by mutex_; null once closed
};

}  // namespace marvokel::scroll
