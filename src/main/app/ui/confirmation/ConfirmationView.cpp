#include "app/ui/confirmation/ConfirmationView.h"

namespace marvokel::confirmation {

std::pair<ConfirmationView, ReplyReceiver> ConfirmationView::create(QString title, QString message,
                                                                     QString confirm_label, std::uint8_t accent_look) {
  auto [sender, receiver] = make_reply_channel();
  return {ConfirmationView{std::move(title), std::move(message), std::move(confirm_label), accent_look, std::move(sender)},
          std::move(receiver)};
}

}  // namespace marvokel::confirmation
