#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include <QString>

#include "app/ui/confirmation/ReplyChannel.h"

namespace marvokel::confirmation {

// One question: title, message, the confirm button's label, and the look
// of that button (set: accent, clear: danger). Copies share one reply.
struct ConfirmationView {
  QString title;
  QString message;
  QString confirm_label;
  std::uint8_t accent_look = 0;
  ReplySender reply;

  // The question and the receiving end of its answer.
  static std::pair<ConfirmationView, ReplyReceiver> create(QString title, QString message, QString confirm_label,
                                                           std::uint8_t accent_look);
};

}  // namespace marvokel::confirmation
