#include "app/capture/scroll/ScrollEventTranslation.h"

#include "app/capture/scroll/ScrollMailbox.h"
#include "common/json/Json.h"

namespace marvokel::scroll {

namespace {

// "frameCount" is the integer 0 (not 0.0, not missing).
bool first_frame(const json::Json& data) {
  if (!data.is_object()) return false;
  auto it = data.find("frameCount");
  return it != data.end() && it->is_number_integer() && it->get<std::int64_t>() == 0;
}

std::optional<std::string> text_field(const json::Json& data, const char* key) {
  if (!data.is_object()) return std::nullopt;
  auto it = data.find(key);
  if (it == data.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

bool true_field(const json::Json& data, const char* key) {
  if (!data.is_object()) return false;
  auto it = data.find(key);
  return it != data.end() && it->is_boolean() && it->get<bool>();
}

std::optional<ScrollEnded> scroll_ended(const json::Json& data) {
  const auto reason = text_field(data, "reason");
  if (!reason) return std::nullopt;
  // Only the reasons that lose part of the capture are told; "duplicate" and
  // "max-height" end scrolling quietly.
  if (*reason == "no-overlap") {
    return ScrollEnded{"The latest frame could not be aligned. You can save the captured portion."};
  }
  if (*reason == "capture-error") {
    return ScrollEnded{first_frame(data) ? "The first frame could not be captured. Try auto-scroll again."
                                         : "A frame could not be captured. You can save the captured portion."};
  }
  if (*reason == "input-error") {
    return ScrollEnded{first_frame(data) ? "Auto Scroll could not send input."
                                         : "Scrolling could not be continued. You can save the captured portion."};
  }
  return std::nullopt;
}

}  // namespace

TranslatedEvent translate_scroll_event(const std::string& event, const json::Json& data) {
  if (event == "scroll-capture:done") return ScrollCaptureEvent(Done{});
  if (event == "scroll-capture:cancelled" || event == "system:exit") return ScrollCaptureEvent(Cancelled{});
  if (event == "scroll-capture:scroll-ended") {
    if (auto ended = scroll_ended(data)) return ScrollCaptureEvent(std::move(*ended));
    return std::monostate{};
  }
  if (event == "scroll-capture:frame") {
    if (auto preview = text_field(data, "preview")) return ScrollCaptureUpdate(FrameUpdate{std::move(*preview)});
    return std::monostate{};
  }
  if (event == "scroll-capture:auto-scroll") return ScrollCaptureUpdate(AutoScrollUpdate{true_field(data, "scrolling")});
  if (event == "scroll-capture:cursor") return ScrollCaptureUpdate(CursorUpdate{true_field(data, "outside")});
  return std::monostate{};
}

void handle_scroll_capture_event(ScrollMailbox& mailbox, const std::string& event, const json::Json& data) {
  auto translated = translate_scroll_event(event, data);
  if (auto* session_event = std::get_if<ScrollCaptureEvent>(&translated)) {
    mailbox.send_event(std::move(*session_event));
  } else if (auto* update = std::get_if<ScrollCaptureUpdate>(&translated)) {
    mailbox.send_update(std::move(*update));
  }
}

}  // namespace marvokel::scroll
