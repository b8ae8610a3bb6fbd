#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QObject;

namespace marvokel::confirmation {

struct ReplyChannelState;
struct ReplySenderToken;

// The sending end of a one-shot yes/no answer; copies share it. The first
// reply wins and closes the channel; when the last copy goes away without
// a reply the channel closes unanswered. A default-made sender belongs to no
// channel: it is closed and answers nothing. UI thread only.
class ReplySender {
 public:
  // Puts `confirmed` in when the channel is still empty and open, then
  // closes it; true when this call answered.
  bool reply(bool confirmed) const;
  bool closed() const;

 private:
  friend std::pair<ReplySender, class ReplyReceiver> make_reply_channel();
  std::shared_ptr<ReplySenderToken> token_;
};

// The receiving end, held by the task that waits for the answer.
class ReplyReceiver {
 public:
  // Calls `on_reply` once, queued on `context`'s thread, with the answer, or
  // with false when the channel closed unanswered. Nothing runs when
  // `context` is gone by then.
  void on_reply(QObject* context, std::function<void(bool)> on_reply) const;

 private:
  friend std::pair<ReplySender, ReplyReceiver> make_reply_channel();
  std::shared_ptr<ReplyChannelState> state_;
};

std::pair<ReplySender, ReplyReceiver> make_reply_channel();

}  // namespace marvokel::confirmation
