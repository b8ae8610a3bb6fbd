#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/json/JsonFwd.h"

namespace marvokel::state {
struct AppContext;
}

// The recording control's app-lifetime daemon listener.
namespace marvokel::recording {

// The window id of a "recording-overlay:target-closed" event, or none for
// any other event and for one without an unsigned "windowId".
std::optional<std::uint64_t> target_closed_window(const std::string& event, const json::Json& data);

// Registers the listener once at launch: a recorded window that closes
// before the recording started cancels the open panel.
void listen_for_closed_targets(state::AppContext& context);

}  // namespace marvokel::recording
