#include "app/state/AppContext.h"

namespace marvokel::state {

Handles handles(const AppContext& context) {
  if (!context.app_state) return {};
  return {context.app_state->daemon, context.app_state->settings, context.app_state->shared};
}

}  // namespace marvokel::state
