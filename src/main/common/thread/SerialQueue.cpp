#include "common/thread/SerialQueue.h"

#include <memory>

#include "common/thread/ThreadName.h"

namespace marvokel::thread {

SerialQueue::SerialQueue(std::string name) : state_(std::make_shared<State>()) {
  thread_ = std::thread(&SerialQueue::run, state_, std::move(name));
}

SerialQueue::~SerialQueue() {
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
  }
  state_->wake.notify_all();
  if (isCurrent()) {
    thread_.detach();  // the running item holds the last reference; the thread ends after it
  } else {
    thread_.join();
  }
}

void SerialQueue::run(std::shared_ptr<State> state, std::string name) {
  thread::set_current_name(name);
  for (;;) {
    std::function<void()> work;
    {
      std::unique_lock lock(state->mutex);
      state->wake.wait(lock, [&] { return state->stopping || !state->items.empty(); });
      if (state->items.empty()) return;
      work = std::move(state->items.front());
      state->items.pop_front();
    }
    work();
  }
}

void SerialQueue::async(std::function<void()> work) {
  {
    std::lock_guard lock(state_->mutex);
    state_->items.push_back(std::move(work));
  }
  state_->wake.notify_one();
}

void SerialQueue::sync(const std::function<void()>& work) {
  if (isCurrent()) {
    work();
    return;
  }
  std::mutex doneMutex;
  std::condition_variable doneChanged;
  bool done = false;
  async([&] {
    work();
    std::lock_guard lock(doneMutex);
    done = true;
    doneChanged.notify_all();
  });
  std::unique_lock lock(doneMutex);
  doneChanged.wait(lock, [&] { return done; });
}

}  // namespace marvokel::thread
