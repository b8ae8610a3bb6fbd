#pragma once

#include <optional>
#include <string>
#include <variant>

#include "app/capture/scroll/ScrollMessages.h"
#include "common/json/JsonFwd.h"

namespace marvokel::scroll {

class ScrollMailbox;

// What one daemon event becomes for the session: a session event, a view
// update, or nothing.
using TranslatedEvent = std::variant<std::monostate, ScrollCaptureEvent, ScrollCaptureUpdate>;

TranslatedEvent translate_scroll_event(const std::string& event, const json::Json& data);

// The session's event listener (the daemon client's reader thread, and the
// watchdog for "system:exit"): translates and delivers into the mailbox.
void handle_scroll_capture_event(ScrollMailbox& mailbox, const std::string& event, const json::Json& data);

}  // namespace marvokel::scroll
