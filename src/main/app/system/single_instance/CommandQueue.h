#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "app/system/single_instance/InstanceCommand.h"

class QObject;

// The hand-over of instance commands to the main thread: an unbounded queue
// with any number of senders (the "single-instance-ipc" thread, the
// open-files handler) and one receiver, drained in order.
namespace marvokel::single_instance {

namespace detail {
struct CommandQueueState {
  std::mutex mutex;
  std::deque<InstanceCommand> items;  // guarded by mutex
  int senders = 0;                    // guarded by mutex
  bool receiver_alive = true;         // guarded by mutex
  std::function<void()> wakeup;       // guarded by mutex; called without it
};
}  // namespace detail

class CommandSender {
 public:
  explicit CommandSender(std::shared_ptr<detail::CommandQueueState> state);
  CommandSender(const CommandSender& other);
  CommandSender(CommandSender&& other) noexcept;
  CommandSender& operator=(CommandSender other) noexcept;
  ~CommandSender();

  // Any thread. False when the receiver is gone (the command is dropped).
  bool push(InstanceCommand command) const;

 private:
  std::shared_ptr<detail::CommandQueueState> state_;
};

class CommandReceiver {
 public:
  explicit CommandReceiver(std::shared_ptr<detail::CommandQueueState> state);
  CommandReceiver(CommandReceiver&&) noexcept = default;
  CommandReceiver& operator=(CommandReceiver&& other) noexcept;
  CommandReceiver(const CommandReceiver&) = delete;
  CommandReceiver& operator=(const CommandReceiver&) = delete;
  ~CommandReceiver();

  // The oldest waiting command, without waiting.
  std::optional<InstanceCommand> try_pop();

  // True once every sender is gone and nothing is waiting.
  bool finished() const;

  // `wakeup` is called on the sender's thread after each push and when the
  // last sender goes, never under the queue's lock; it must only schedule the
  // draining (for example as a queued call). Commands that are already
  // waiting trigger one call at once.
  void set_wakeup(std::function<void()> wakeup);

 private:
  void release();

  std::shared_ptr<detail::CommandQueueState> state_;
};

std::pair<CommandSender, CommandReceiver> make_command_queue();

// The instance-command task: carries the commands out with `handle` on
// `context`'s thread (the main thread), one at a time in queue order, between
// that thread's events. A handler that runs a nested event loop does not
// start a second command meanwhile. Ends with `context`.
void start_command_task(QObject* context, CommandReceiver receiver,
                        std::function<void(InstanceCommand)> handle);

}  // namespace marvokel::single_instance
