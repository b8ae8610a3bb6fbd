#include "app/recording/RecordingEvents.h"

#include "app/recording/RecordingControl.h"
#include "app/recording/ReplyTasks.h"
#include "app/state/AppContext.h"
#include "app/util/UiThread.h"

namespace marvokel::recording {

std::optional<std::uint64_t> target_closed_window(const std::string& event, const json::Json& data) {
  if (event != "recording-overlay:target-closed" || !data.is_object()) return std::nullopt;
  const auto it = data.find("windowId");
  if (it == data.end() || !it->is_number_unsigned()) return std::nullopt;
  return it->get<std::uint64_t>();
}

void listen_for_closed_targets(state::AppContext& context) {
  auto client = state::handles(context).daemon;
  if (!client) return;
  client->add_listener([](const std::string& event, const json::Json& data) {
    const auto window_id = target_closed_window(event, data);
    if (!window_id) return;
    util::post_to_ui([id = *window_id] {
      if (auto* panel = RecordingControl::find_open()) panel->apply_target_closed(id);
    });
  });
}

}  // namespace marvokel::recording
