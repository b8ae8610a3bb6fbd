#include "app/ui/confirmation/ReplyChannel.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

namespace marvokel::confirmation {

struct ReplyChannelState {
  std::optional<bool> value;
  bool closed = false;
  QPointer<QObject> context;
  std::function<void(bool)> waiter;

  void deliver() {
    if (!closed || !waiter || !context) return;
    QMetaObject::invokeMethod(
        context.data(), [waiter = std::exchange(waiter, nullptr), answer = value.value_or(false)] { waiter(answer); },
        Qt::QueuedConnection);
  }
  void close() {
    if (closed) return;
    closed = true;
    deliver();
  }
};

// Alive while some copy of the sender exists; its end closes the channel.
struct ReplySenderToken {
  std::shared_ptr<ReplyChannelState> state;
  ~ReplySenderToken() {
    if (state) state->close();
  }
};

bool ReplySender::reply(bool confirmed) const {
  if (!token_) return false;  // belongs to no channel
  ReplyChannelState& state = *token_->state;
  if (state.closed || state.value) return false;
  state.value = confirmed;
  state.close();
  return true;
}

bool ReplySender::closed() const { return !token_ || token_->state->closed; }

void ReplyReceiver::on_reply(QObject* context, std::function<void(bool)> on_reply) const {
  state_->context = context;
  state_->waiter = std::move(on_reply);
  state_->deliver();
}

std::pair<ReplySender, ReplyReceiver> make_reply_channel() {
  auto state = std::make_shared<ReplyChannelState>();
  ReplySender sender;
  sender.token_ = std::make_shared<ReplySenderToken>();
  sender.token_->state = state;
  ReplyReceiver receiver;
  receiver.state_ = std::move(state);
  return {std::move(sender), std::move(receiver)};
}

}  // namespace marvokel::confirmation
