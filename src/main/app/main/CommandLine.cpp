#include "app/main/CommandLine.h"

#include <sys/stat.h>


#include <algorithm>
#include <cstdio>

#include <fmt/format.h>

#include "app/capture/flows/CaptureDisplays.h"
#include "app/capture/overlay/AreaOverlay.h"
#include "app/capture/overlay/OverlaySessionOps.h"
#include "app/intents/IntentId.h"
#include "app/intents/SettingsPage.h"
#include "app/recording/RecordingControl.h"
#include "app/video/project/MovieFiles.h"
#include "app/video/project/ProjectPaths.h"
#include "app/state/AppContext.h"
#include "app/system/Notification.h"
#include "app/update/UpdateBuild.h"
#include "app/windows/pin/PinWindow.h"
#include "app/windows/preview/CapturePreviewWindow.h"
#include "app/windows/tray_menu/TrayMenu.h"
#include "common/log/Log.h"

namespace marvokel::main {
namespace {

std::optional<std::string_view> argument_at(const std::vector<std::string>& arguments, std::size_t index) {
  if (index < arguments.size()) return std::string_view(arguments[index]);
  return std::nullopt;
}

void cli_line(std::string_view text) { log::error("cli", "{}", text); }

AfterCommandLine preview_window(state::AppContext& context, std::optional<std::string_view> target,
                                std::optional<std::string_view> path) {
  if (target == "capture-preview" || target == "pin") {
    if (!path) {
      cli_line(fmt::format("--preview-window {} needs an image path", *target));
      return AfterCommandLine::SkipReclaim;
    }
    if (target == "pin") pin::PinWindow::open_for_path(context, std::filesystem::path(*path));
    else preview::CapturePreviewWindow::open(context, std::filesystem::path(*path));
  } else if (target == "toast") {
    notification::notify_static("Capture failed", "No display available");
  } else if (target == "tray-menu") {
    tray_menu::open_tray_menu(std::nullopt, context);
  } else if (target == "recording-control") {
    // A preview target of 1920 x 1080 at the origin.
    recording::RecordingControl::open_panel(context, {{0, 0, 1920, 1080}, std::nullopt, std::nullopt, 1, std::nullopt,
                                                      false});
  } else {
    cli_line(fmt::format("unknown --preview-window target: {}", debug_optional(target)));
  }
  return AfterCommandLine::ReclaimMemory;
}

AfterCommandLine preview_overlay(state::AppContext& context, std::optional<std::string_view> kind) {
  const auto displays = capture::list_displays();
  if (displays.empty()) {
    cli_line("no display to preview the overlay on");
    return AfterCommandLine::SkipReclaim;
  }
  const auto& display = displays.front();  // the primary display comes first
  const bool opened =
      kind == "all-in-one"
          ? capture::AreaOverlay::open_all_in_one_window(context, display.id, display.bounds,
                                                         capture::AllInOneMode::Screenshot,
                                                         capture::AllInOneTarget::Area, 0, true, false)
          : capture::AreaOverlay::open_area_window(context, display.id, display.bounds,
                                                   capture::OverlayPurpose::Screenshot, 0, true, false);
  if (opened) {
    for (capture::AreaOverlay* overlay : capture::session_overlays(context))
      if (overlay->display_id() == display.id) overlay->set_selection(QRectF(120, 120, 900, 600));
  }
  return AfterCommandLine::ReclaimMemory;
}

// ".marvokel, .mp4, ..."
std::string movie_extensions() {
  std::string text;
  for (const std::string_view extension : project::kVideoEditorExtensions)
    text += fmt::format("{}.{}", text.empty() ? "" : ", ", extension);
  return text;
}

}  // namespace

void run_intent_by_name(state::AppContext& context, std::optional<std::string_view> id,
                        std::optional<std::string_view> extra) {
  const auto code = id ? intents::intent_from_id(*id) : std::nullopt;
  if (!code) {
    cli_line("--intent needs a tray intent id");
    return;
  }
  auto& actions = context.actions;
  switch (*code) {
    case intents::IntentCode::OpenInVideoEditor:
      actions.open_video_editor(extra ? std::optional<std::filesystem::path>(*extra) : std::nullopt);
      break;
    case intents::IntentCode::OpenSettings:
      actions.open_settings(settings_page::page_for(extra));
      break;
    default:
      actions.run_intent(*code, std::nullopt);
      break;
  }
  if (intents::activates(*code)) actions.activate();
}

void open_path_argument(state::AppContext& context, std::string_view argument) {
  auto& actions = context.actions;
  std::optional<std::filesystem::path> path;
  if (actions.path_from_file_url) path = actions.path_from_file_url(argument);
  if (!path) path = std::filesystem::path(argument);
  // "Demo.marvokel/" (as a shell completes a folder) is the bundle.
  if (auto recording = project::recording_argument(*path); project::opens_in_video_editor(recording)) path = recording;
  if (project::opens_in_video_editor(*path)) {
    actions.open_video_editor(*path);
    actions.activate();
  } else {
    actions.open_image_path(*path, true);
  }
}

bool has_file_argument(const std::vector<std::string>& arguments) {
  const auto first = argument_at(arguments, 1);
  if (!first || first->starts_with("--")) return false;
  struct stat info {};
  return ::stat(std::string(*first).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string usage_text() {
  std::string text =
      "Usage: marvokel-app [FILE]\n"
      "       marvokel-app --intent ID [ARGUMENT]\n"
      "       marvokel-app --preview-window capture-preview|pin|toast|tray-menu|recording-control [PATH]\n"
      "       marvokel-app --preview-overlay [all-in-one]\n"
      "\n"
      "Screen capture and screen recording in the tray. A second launch hands its command line\n"
      "to the running app.\n"
      "\n"
      "  FILE               open an image in the screenshot editor, or a recording\n"
      "                     (" + movie_extensions() + ") in the video editor\n"
      "  --intent ID        run one action; ARGUMENT is a recording for\n"
      "                     open-in-video-editor, a page for open-settings\n"
      "  -h, --help         show this help and exit\n"
      "  --version          show the version and exit\n"
      "\n"
      "Intent ids:\n";
  std::size_t column = 1;
  text += ' ';
  for (const std::string_view id : intents::kIntentIds) {
    if (column + id.size() + 1 > 78) {
      text += "\n ";
      column = 1;
    }
    text += ' ';
    text += id;
    column += id.size() + 1;
  }
  text += '\n';
  return text;
}

std::optional<int> answer_informational(const std::vector<std::string>& arguments) {
  const auto first = argument_at(arguments, 1);
  if (first == "--help" || first == "-h") {
    fmt::print(stdout, "{}", usage_text());
  } else if (first == "--version") {
    fmt::print(stdout, "marvokel-app {}\n", update::build::kAppVersion);
  } else {
    return std::nullopt;
  }
  std::fflush(stdout);
  return 0;
}

AfterCommandLine act_on_command_line(state::AppContext& context, const std::vector<std::string>& arguments) {
  const auto first = argument_at(arguments, 1);
  if (!first) return AfterCommandLine::ReclaimMemory;
  if (*first == "--intent") {
    run_intent_by_name(context, argument_at(arguments, 2), argument_at(arguments, 3));
    return AfterCommandLine::ReclaimMemory;
  }
  if (*first == "--preview-window") return preview_window(context, argument_at(arguments, 2), argument_at(arguments, 3));
  if (*first == "--preview-overlay") return preview_overlay(context, argument_at(arguments, 2));
  open_path_argument(context, *first);
  return AfterCommandLine::ReclaimMemory;
}

std::string debug_optional(std::optional<std::string_view> text) {
  if (!text) return "None";
  std::string out = "Some(\"";
  for (const char c : *text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) out += fmt::format("\\u{{{:x}}}", static_cast<unsigned char>(c));
        else out += c;
    }
  }
  return out + "\")";
}

}  // namespace marvokel::main
