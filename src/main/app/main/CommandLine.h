#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace marvokel::state {
struct AppContext;
}

// The command line of the first launch and the intent ids it names.
namespace marvokel::main {

// Runs an intent named by id (the command line and later launches). A
// missing or unknown id (compared exactly) prints "[cli] --intent needs a
// tray intent id". "open-in-video-editor" and "open-settings" use the extra
// argument; every other intent drops it. Intents outside the no-activation
// set bring the app forward afterwards.
void run_intent_by_name(state::AppContext& context, std::optional<std::string_view> id,
                        std::optional<std::string_view> extra);

// Whether a path opens in the video editor (a recording bundle or a video,
// by its extension in lower case) rather than in the screenshot editor.
bool opens_in_video_editor(const std::filesystem::path& path);

// Opens a path or file URL: recordings and videos in the video editor,
// anything else in the screenshot editor; then the app comes forward.
void open_path_argument(state::AppContext& context, std::string_view argument);

// True when the first argument names an existing regular file (links
// followed) and does not begin with "--": the daemon then starts in the
// background so the file opens at once.
bool has_file_argument(const std::vector<std::string>& arguments);

enum class AfterCommandLine { ReclaimMemory, SkipReclaim };

// Acts on the arguments (program path first), once per process. Tells
// whether the launch's idle memory check runs afterwards: not after the
// messages for a missing image path or a missing display.
AfterCommandLine act_on_command_line(state::AppContext& context, const std::vector<std::string>& arguments);

// The debug form of an optional text: None, or Some("...") with quotes,
// backslashes and control characters escaped.
std::string debug_optional(std::optional<std::string_view> text);

}  // namespace marvokel::main
