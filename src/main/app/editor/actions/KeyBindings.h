#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/editor/actions/EditorActions.h"
#include "app/ui/keymap/Keymap.h"

namespace marvokel::config {
struct ShortcutsConfig;
}
namespace marvokel::state {
struct AppContext;
}

// The screenshot editor's key bindings: the configured tool and upload keys
// and the fixed editing keys, all under the editor context.
namespace marvokel::actions {

// Fires only while focus is in an editor window and not inside one of the
// kit's own focusable controls.
inline constexpr std::string_view kEditorContext = "Editor && !Select && !Menu && !Input && !ListBox && !Popover";

// The binding, or none when the keystroke does not parse; then the line
// "[shortcuts] ignoring invalid '{}' keystroke: {}" goes to standard error.
std::optional<keymap::KeyBinding> try_key_binding(std::string_view keystroke, editor::EditorAction action,
                                                  const std::shared_ptr<const keymap::ContextPredicate>& context);

// "CommandOrControl+Shift+U" -> "secondary-shift-u"; none for an unknown key
// or modifier name.
std::optional<std::string> accelerator_to_keystroke(std::string_view accelerator);

// Every editor binding for these shortcuts, in keymap order.
std::vector<keymap::KeyBinding> editor_key_bindings(const config::ShortcutsConfig& shortcuts);

// The application keymap, created and installed at the first call.
keymap::Keymap& application_keymap(state::AppContext& context);

// Appends the editor bindings for the current settings to the application
// keymap.
void bind_editor_keys(state::AppContext& context);
// After a change of the shortcut settings: clears the whole keymap, then
// binds again.
void rebind_keys(state::AppContext& context);

}  // namespace marvokel::actions
