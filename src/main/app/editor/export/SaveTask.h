#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <QFuture>
#include <QPointer>
#include <QString>

#include "app/editor/export/ExportSnapshot.h"

class QWidget;

namespace marvokel::editor {
class EditorWindow;
}
namespace marvokel::state {
struct AppContext;
}

// Saving the screenshot to a file the user picks.
namespace marvokel::window {

struct SavePanelRequest {
  QString title;
  std::filesystem::path start_folder;
  QString default_name;
  QString filter;
};

// Shows a save panel; the future gives the chosen path or none. The native
// one is the file dialog; tests answer without one.
using SavePanel = std::function<QFuture<std::optional<std::filesystem::path>>(QWidget*, const SavePanelRequest&)>;
SavePanel native_save_panel();

// The panel's first folder: the last save's folder (saveLocations.screenshot)
// when it still is one, else the Pictures folder when it exists, else ".".
std::filesystem::path save_start_folder(const std::string& last_folder);

// Encodes the snapshot (JPEG when `jpeg`, whatever the name's extension) and
// writes it safely to `path`. Success carries the write's warning, if any;
// the error is "{path}: {message}". Blocking.
std::expected<std::optional<std::string>, std::string> save_job(editor::ExportSnapshot snapshot, bool jpeg,
                                                                const std::filesystem::path& path);

// The save action: nothing while a save runs; otherwise takes the snapshot,
// prepares the panel ("Save Screenshot", one filter for the format), marks
// the save as running and starts save_task.
void save_dialog(editor::EditorWindow& window, SavePanel panel = native_save_panel());

// Shows the panel, then saves in the background. A cancel only clears the
// running mark. A failure is logged ("[editor] screenshot save failed: ...")
// and shown ("Screenshot Save Failed"); a success remembers the folder for
// the next panel, closes the editor when asked and shows a write warning.
void save_task(SavePanelRequest request, editor::ExportSnapshot snapshot, QPointer<editor::EditorWindow> window,
               bool jpeg, bool close_on_save, state::AppContext& context, SavePanel panel);

}  // namespace marvokel::window
