#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/editor/image_tiles/UiImage.h"

class QImage;

namespace marvokel::config {
struct CustomBackground;
}
namespace marvokel::state {
struct AppContext;
}
namespace marvokel::editor {
class EditorWindow;
struct EditorState;
}

// The editor's small background tasks of the wallpaper sheet: picking and
// decoding a background image for the background form, and reading the
// desktop wallpaper. Each runs its heavy part on the pool and applies the
// result on the UI thread, only while the editor (and the form the task
// started from) still exist.
namespace marvokel::window {

// The form's image button: nothing while a pick runs or the form is closed.
void pick_background_image(editor::EditorWindow& window, state::AppContext& context);

// Decodes the form's image for its preview (an image entry being edited).
void load_form_preview(editor::EditorWindow& window, state::AppContext& context);

// The desktop wallpaper as background: asks the daemon, then sets it.
void read_desktop_wallpaper(editor::EditorWindow& window, state::AppContext& context);

// What the window's render starts while the background sheet is shown: the
// desktop wallpaper's thumbnail (once per window), a thumbnail for each
// custom image background not yet seen, and the timer that ends the sheet's
// closing animation.
void start_sheet_tasks(editor::EditorWindow& window, state::AppContext& context);

// A picture for a sheet tile: the longer side at most ceil(2 × size) pixels,
// never enlarged; none when the source cannot be read.
std::shared_ptr<const QImage> render_thumbnail(const std::string& source, double size);

// How long the sheet takes to slide out.
inline constexpr int kSheetCloseMs = 300;

// The end of a pick started from the form with `token`: clears the pick flag
// and, when a file was chosen and that form is still open, makes the file the
// form's image (its preview none when it could not be decoded). True when the
// form changed.
bool apply_background_pick(editor::EditorState& s, std::uint64_t token, std::optional<std::string> path,
                           std::shared_ptr<const QImage> image);

// The picture behind the background image `url`: the image cached under the
// first custom image background with that URL, else the desktop wallpaper's
// when the URL is the wallpaper's; none while not loaded or unreadable.
std::shared_ptr<const QImage> resolve_background_image(const editor::EditorState& s,
                                                       const std::vector<config::CustomBackground>& customs,
                                                       const std::string& url);
std::shared_ptr<const QImage> resolve_background_image(const editor::EditorWindow& window, const std::string& url);

// What the canvas shows until a stage arrives, made on the pool: the image
// of a chosen background image (once per URL and window), and the picture
// of a chosen built-in wallpaper (once per process). Each re-pushes the
// canvas when done.
void start_backdrop_tasks(editor::EditorWindow& window);
// The built-in wallpaper's picture for the canvas: nothing while it is being
// made, else what was made (none when it could not be).
std::optional<ui_image::SharedUiImage> builtin_stand_in(std::string_view id);

// An image file or data URL decoded for a preview; none when it cannot be read.
std::shared_ptr<const QImage> decode_preview_image(const std::string& source);

}  // namespace marvokel::window
