#pragma once

#include <filesystem>

#include <QPointer>

#include "app/ui/confirmation/ReplyChannel.h"

namespace marvokel::editor {
class EditorWindow;
}
namespace marvokel::state {
struct AppContext;
}

// Deleting the screenshot file with its history entry, after the user
// confirmed it.
namespace marvokel::window {

// Waits for the answer, clears the question, and on an explicit yes for
// the file the editor still shows removes it and its history entry (in
// `config_dir`), closes the editor and reports as the outcome says.
void delete_task(std::filesystem::path path, confirmation::ReplyReceiver answer, QPointer<editor::EditorWindow> window,
                 state::AppContext& context, std::filesystem::path config_dir);

}  // namespace marvokel::window
