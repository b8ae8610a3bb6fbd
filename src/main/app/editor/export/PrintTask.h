#pragma once

#include <expected>
#include <memory>
#include <string>

#include "app/editor/export/ExportSnapshot.h"

namespace marvokel::daemon {
class DaemonClient;
}
namespace marvokel::editor {
class EditorWindow;
}
namespace marvokel::state {
struct AppContext;
}

// Printing the screenshot through the daemon's print module.
namespace marvokel::window {

// The background part: the PNG, then the daemon request; the message of
// whatever failed. Blocking.
std::expected<void, std::string> print_request(editor::ExportSnapshot snapshot,
                                               std::shared_ptr<daemon::DaemonClient> client);

// Runs print_request on the pool and shows "Printing failed" on an error.
// No state in the editor changes, so prints may overlap.
void print_task(editor::ExportSnapshot snapshot, std::shared_ptr<daemon::DaemonClient> client,
                state::AppContext& context);

}  // namespace marvokel::window
