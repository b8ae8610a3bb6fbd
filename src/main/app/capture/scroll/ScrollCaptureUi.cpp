#include "app/capture/scroll/ScrollCaptureUi.h"

#include <algorithm>
#include <set>

#include "app/capture/scroll/UiPoster.h"
#include "app/daemon/DaemonClient.h"
#include "app/system/Notification.h"
#include "app/util/JobPool.h"
#include "common/json/Json.h"
#include "common/protocol/DaemonContract.h"

namespace marvokel::scroll {

namespace {
using Contract = protocol::DaemonContract::ScrollCapture;
}

ScrollCaptureUi::ScrollCaptureUi(Options options)
    : client_(std::move(options.client)),
      action_sender_(std::move(options.action_sender)),
      decoder_(std::move(options.decoder)),
      notifier_(std::move(options.notifier)),
      poster_(std::make_shared<UiPoster>(this)),
      preview_width_(options.preview_width),
      preview_max_height_(options.preview_max_height) {
  if (!decoder_) {
    decoder_ = [](const std::string& text, float width, float max_height) {
      return decode_and_fit(text, width, max_height);
    };
  }
}

ScrollCaptureUi::~ScrollCaptureUi() { poster_->close(); }

void ScrollCaptureUi::notify(std::string_view title, std::string_view body) const {
  if (notifier_) {
    notifier_(title, body);
  } else {
    notification::notify_static(title, body);
  }
}

void ScrollCaptureUi::mark_finishing() {
  if (phase_ != ScrollPhase::Capturing) return;
  phase_ = ScrollPhase::Finishing;
  Q_EMIT changed();
}

void ScrollCaptureUi::mark_retry() {
  if (phase_ != ScrollPhase::Finishing) return;
  phase_ = ScrollPhase::Retry;
  Q_EMIT changed();
}

void ScrollCaptureUi::mark_cancelling() {
  phase_ = ScrollPhase::Cancelling;
  Q_EMIT changed();
}

void ScrollCaptureUi::close() {
  phase_ = ScrollPhase::Cancelling;
  pending_preview_.reset();
  Q_EMIT changed();
}

void ScrollCaptureUi::set_window_ids(std::optional<std::vector<std::int64_t>> ids) {
  window_ids_ = std::move(ids);
  Q_EMIT changed();
}

void ScrollCaptureUi::add_window_ids(const std::vector<std::int64_t>& ids) {
  if (!window_ids_) return;
  auto invalid = [&] {
    if (ids.empty()) return true;
    std::set<std::int64_t> seen;
    for (std::int64_t id : ids) {
      if (id <= 0) return true;
      if (std::find(window_ids_->begin(), window_ids_->end(), id) != window_ids_->end()) return true;
      if (!seen.insert(id).second) return true;
    }
    return false;
  };
  if (invalid()) {
    window_ids_.reset();
  } else {
    window_ids_->insert(window_ids_->end(), ids.begin(), ids.end());
  }
  Q_EMIT changed();
}

void ScrollCaptureUi::set_cursor_outside(bool outside) {
  cursor_outside_ = outside;
  Q_EMIT changed();
}

void ScrollCaptureUi::set_auto_scrolling(bool scrolling) {
  auto_scrolling_ = scrolling;
  if (!scrolling) cursor_outside_ = false;
  Q_EMIT changed();
}

void ScrollCaptureUi::offer_preview(std::string encoded) {
  if (phase_ == ScrollPhase::Cancelling) return;
  // Replaces an older one not yet decoded: a burst decodes only the newest.
  pending_preview_ = std::move(encoded);
  if (decoding_) return;
  decoding_ = true;
  Q_EMIT changed();
  decode_next();
}

void ScrollCaptureUi::decode_next() {
  if (!pending_preview_ || phase_ == ScrollPhase::Cancelling) {
    decoding_ = false;
    pending_preview_.reset();
    Q_EMIT changed();
    return;
  }
  std::string text = std::move(*pending_preview_);
  pending_preview_.reset();
  util::job_pool()->start(
      [decoder = decoder_, poster = poster_, text = std::move(text), width = preview_width_,
       max_height = preview_max_height_, self = this] {
        auto fitted = decoder(text, width, max_height);
        poster->post([self, fitted = std::move(fitted)]() mutable {
          // A preview that cannot be decoded is skipped; the previous stays.
          if (fitted && self->phase_ != ScrollPhase::Cancelling) {
            self->preview_ = std::move(fitted);
            Q_EMIT self->changed();
          }
          self->decode_next();
        });
      });
}

void ScrollCaptureUi::done_action() {
  if (phase_ == ScrollPhase::Finishing || phase_ == ScrollPhase::Cancelling) return;
  phase_ = ScrollPhase::Finishing;
  Q_EMIT changed();
  if (action_sender_) action_sender_(Done{});
}

void ScrollCaptureUi::cancel_action() {
  if (phase_ == ScrollPhase::Cancelling) return;
  phase_ = ScrollPhase::Cancelling;
  Q_EMIT changed();
  if (action_sender_) action_sender_(Cancelled{});
}

void ScrollCaptureUi::toggle_auto_scroll() {
  if (phase_ != ScrollPhase::Capturing || request_pending_) return;
  const bool stop = auto_scrolling_;
  std::optional<json::Json> params;
  if (!stop) {
    if (!window_ids_) {
      notify(kAutoScrollFailed, kControlsUnknown);
      return;
    }
    if (!window_ids_->empty()) {
      json::Json ids = json::Json::array();
      for (std::int64_t id : *window_ids_) ids.push_back(id);
      params = json::Json{{"excludedWindowIds", std::move(ids)}};
    }
  }
  const auto method = protocol::DaemonContract::rawValue<Contract>(stop ? Contract::Method::stopAutoScroll
                                                        : Contract::Method::startAutoScroll);
  if (!client_) {
    notify(kAutoScrollFailed, "Daemon is not available");
    return;
  }
  auto started = client_->start_request(Contract::module, method, std::move(params));
  if (!started) {
    notify(kAutoScrollFailed, started.error().text());
    return;
  }
  request_pending_ = true;
  Q_EMIT changed();
  auto pending = std::make_shared<daemon::PendingReply>(std::move(*started));
  util::job_pool()->start([pending, poster = poster_, self = this] {
    auto reply = std::move(*pending).await_reply();
    std::optional<std::string> error;
    if (!reply) error = reply.error().text();
    poster->post([self, error = std::move(error)] {
      self->request_pending_ = false;
      // auto-scrolling itself changes only through the daemon's events.
      if (error && self->phase_ == ScrollPhase::Capturing) self->notify(kAutoScrollFailed, *error);
      Q_EMIT self->changed();
    });
  });
}

}  // namespace marvokel::scroll
