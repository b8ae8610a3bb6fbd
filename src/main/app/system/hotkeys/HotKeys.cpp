#include "app/system/hotkeys/HotKeys.h"

#include "app/state/AppContext.h"

namespace marvokel::hotkeys {

void set_prerecording_escape(state::AppContext& context, bool on) {
  if (context.native_shell) context.native_shell->set_prerecording_escape(on);
}

void set_scroll_capture_keys(state::AppContext& context, bool on) {
  if (context.native_shell) context.native_shell->set_scroll_capture_keys(on);
}

void suspend_shortcuts(state::AppContext& context, bool on) {
  if (context.native_shell) context.native_shell->suspend_shortcuts(on);
}

}  // namespace marvokel::hotkeys
