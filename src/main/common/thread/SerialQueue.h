#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace marvokel::thread {

// Work run one item at a time, in the order it was queued, on a thread of
// the queue's own (named after `name`, cut to the 15 characters Linux keeps).
//
// `async` and `sync` may be called from any thread. Dropping the queue runs
// what is already queued, then joins the thread; when the last owner lets go
// of the queue from inside one of its own items, the thread is detached and
// ends by itself after that item instead.
class SerialQueue {
 public:
  explicit SerialQueue(std::string name);
  ~SerialQueue();
  SerialQueue(const SerialQueue&) = delete;
  SerialQueue& operator=(const SerialQueue&) = delete;

  void async(std::function<void()> work);
  // Runs `work` on the queue after everything queued before it and waits for
  // it; called from the queue's own thread it runs at once.
  void sync(const std::function<void()>& work);

  bool isCurrent() const { return std::this_thread::get_id() == thread_.get_id(); }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> items;  // guarded by mutex
    bool stopping = false;                    // guarded by mutex
  };
  static void run(std::shared_ptr<State> state, std::string name);

  std::shared_ptr<State> state_;
  std::thread thread_;
};

}  // namespace marvokel::thread
