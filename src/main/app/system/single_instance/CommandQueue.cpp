#include "app/system/single_instance/CommandQueue.h"

#include <QMetaObject>
#include <QObject>

namespace marvokel::single_instance {

CommandSender::CommandSender(std::shared_ptr<detail::CommandQueueState> state) : state_(std::move(state)) {
  std::lock_guard lock(state_->mutex);
  ++state_->senders;
}

CommandSender::CommandSender(const CommandSender& other) : CommandSender(other.state_) {}

CommandSender::CommandSender(CommandSender&& other) noexcept : state_(std::move(other.state_)) {}

CommandSender& CommandSender::operator=(CommandSender other) noexcept {
  std::swap(state_, other.state_);
  return *this;
}

CommandSender::~CommandSender() {
  if (!state_) return;
  std::function<void()> wakeup;
  {
    std::lock_guard lock(state_->mutex);
    if (--state_->senders == 0 && state_->receiver_alive) wakeup = state_->wakeup;
  }
  if (wakeup) wakeup();
}

bool CommandSender::push(InstanceCommand command) const {
  if (!state_) return false;
  std::function<void()> wakeup;
  {
    std::lock_guard lock(state_->mutex);
    if (!state_->receiver_alive) return false;
    state_->items.push_back(std::move(command));
    wakeup = state_->wakeup;
  }
  if (wakeup) wakeup();
  return true;
}

CommandReceiver::CommandReceiver(std::shared_ptr<detail::CommandQueueState> state) : state_(std::move(state)) {}

CommandReceiver& CommandReceiver::operator=(CommandReceiver&& other) noexcept {
  if (this != &other) {
    release();
    state_ = std::move(other.state_);
  }
  return *this;
}

CommandReceiver::~CommandReceiver() { release(); }

void CommandReceiver::release() {
  if (!state_) return;
  std::function<void()> dropped;
  {
    std::lock_guard lock(state_->mutex);
    state_->receiver_alive = false;
    state_->items.clear();
    dropped = std::move(state_->wakeup);
    state_->wakeup = nullptr;
  }
  // `dropped` is destroyed here, outside the lock: what it captured may take locks of its own.
}

std::optional<InstanceCommand> CommandReceiver::try_pop() {
  std::lock_guard lock(state_->mutex);
  if (state_->items.empty()) return std::nullopt;
  InstanceCommand command = std::move(state_->items.front());
  state_->items.pop_front();
  return command;
}

bool CommandReceiver::finished() const {
  std::lock_guard lock(state_->mutex);
  return state_->senders == 0 && state_->items.empty();
}

void CommandReceiver::set_wakeup(std::function<void()> wakeup) {
  bool waiting;
  {
    std::lock_guard lock(state_->mutex);
    state_->wakeup = wakeup;
    waiting = !state_->items.empty();
  }
  if (waiting && wakeup) wakeup();
}

std::pair<CommandSender, CommandReceiver> make_command_queue() {
  auto state = std::make_shared<detail::CommandQueueState>();
  return {CommandSender(state), CommandReceiver(state)};
}

namespace {

struct CommandTask {
  CommandTask(CommandReceiver r, std::function<void(InstanceCommand)> h) : receiver(std::move(r)), handle(std::move(h)) {}

  CommandReceiver receiver;
  std::function<void(InstanceCommand)> handle;
  bool draining = false;  // context thread only

  std::mutex mutex;
  QObject* target = nullptr;  // guarded by mutex; cleared as the context goes
  bool scheduled = false;     // guarded by mutex

  // Sender threads. The lock keeps the target alive while the call is posted.
  void schedule(const std::shared_ptr<CommandTask>& self) {
    std::lock_guard lock(mutex);
    if (!target || scheduled) return;
    scheduled = true;
    QMetaObject::invokeMethod(target, [self] { self->drain(); }, Qt::QueuedConnection);
  }

  void drain() {
    {
      std::lock_guard lock(mutex);
      scheduled = false;
    }
    if (draining) return;  // a handler's nested event loop: the outer drain goes on
    draining = true;
    while (auto command = receiver.try_pop()) handle(std::move(*command));
    draining = false;
  }
};

}  // namespace

void start_command_task(QObject* context, CommandReceiver receiver,
                        std::function<void(InstanceCommand)> handle) {
  auto task = std::make_shared<CommandTask>(std::move(receiver), std::move(handle));
  task->target = context;
  // Runs on the context's thread as its destruction begins, before its posted
  // calls are dropped; from then on nothing is posted to it.
  QObject::connect(context, &QObject::destroyed, [task] {
    std::lock_guard lock(task->mutex);
    task->target = nullptr;
  });
  // The wakeup lives inside the queue, which the task owns: refer back weakly.
  std::weak_ptr<CommandTask> weak = task;
  task->receiver.set_wakeup([weak] {
    if (auto alive = weak.lock()) alive->schedule(alive);
  });
}

}  // namespace marvokel::single_instance
