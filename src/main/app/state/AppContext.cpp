#include "app/state/AppContext.h"

namespace marvokel::state {

Handles handles(const AppContext& context) {
  if (!context.app_state) return {};
  return {context.app_state->daemon, context.app_state->settings, context.app_state->capture_generations};
}

bool quitting(const AppContext& context) { return context.desktop_icons->quit_requested(); }

}  // namespace marvokel::state
