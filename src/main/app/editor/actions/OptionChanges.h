#pragma once

#include <cstdint>
#include <functional>

#include "app/config/SettingsConfig.h"
#include "app/editor/actions/Commands.h"
#include "app/editor/annotations/StyleChange.h"

namespace marvokel::state {
struct AppContext;
}

// Style and wallpaper option changes: each value a control sends (title bar,
// option popovers, wallpaper sheet) applied to the editor.
namespace marvokel::actions {

// How an option change reaches the settings: `read` gives the current
// settings; `write` changes them under the settings lock, counts the change
// and wakes the settings writer.
struct SettingsAccess {
  std::function<config::SettingsConfig()> read;
  std::function<void(const std::function<void(config::SettingsConfig&)>&)> write;
};

// The settings of the running application.
SettingsAccess app_settings(state::AppContext& context);

// The padding a screenshot gets when a backdrop is chosen while it has none,
// so the backdrop shows.
inline constexpr double kPaddingWithBackdrop = 50;

// Milliseconds since the epoch, which make ids of saved presets and custom
// backgrounds unique.
std::uint64_t epoch_ms();

// The eight named gradients of the backdrop choice ({id, two colours, 135}).
std::optional<config::GradientOption> gradient_preset(std::string_view id);

// Applies one option to the state: the text being typed, the selected
// annotations (one undo step when they change), the kind's own effect, and
// for the tool and style kinds the `editor` settings section.
void apply_option_change(editor::EditorState& s, const CommandHooks& h, const SettingsAccess& settings,
                         const editor::StyleChange& change);

// The same on an open window, with the application's settings.
void apply_option_change(editor::EditorWindow& window, const editor::StyleChange& change,
                         state::AppContext& context);

}  // namespace marvokel::actions
