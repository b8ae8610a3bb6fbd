#include "app/editor/open/ClipboardImage.h"

#include "app/capture/CaptureFiles.h"
#include "app/config/SettingsHandle.h"
#include "app/config/SettingsStore.h"
#include "app/editor/export/OutputJob.h"
#include "app/editor/window/EditorWindow.h"
#include "app/state/AppContext.h"
#include "app/system/Clipboard.h"
#include "app/system/Notification.h"
#include "app/util/file_naming/FileNaming.h"
#include "common/log/Log.h"

namespace marvokel::open {
namespace {

inline constexpr const char* kNotSavedTitle = "Clipboard Image Not Saved";

}  // namespace

using capture::ErrorChain;

void clipboard_task(state::AppContext& context, ClipboardRequest request) {
  window::run_output_job(context.continuations.get(),
                     [request = std::move(request)] { return open_clipboard_image(request); },
                     [&context](std::expected<OpenedClipboardImage, ErrorChain> result) {
                       if (!result) {
                         const std::string text = with_causes(result.error());
                         log::error("editor", "{}", text);
                         notification::notify(kNotSavedTitle, text);
                         return;
                       }
                       std::expected<QImage, std::string> image = std::unexpected(std::string());
                       if (result->image) image = std::move(result->image->pixels);
                       else image = std::unexpected(result->image.error());
                       editor::EditorWindow::open(context, result->path.string(), std::nullopt, std::move(image));
                     });
}

void open_clipboard_in_editor(state::AppContext& context) {
  auto image = clipboard::read_image();
  if (!image) {
    log::warning("editor", "clipboard has no image");
    return;
  }
  ClipboardRequest request;
  request.bytes.assign(image->begin(), image->end());
  if (const auto settings = state::handles(context).settings) {
    auto name = capture::coordinator::screenshot_file_name(*settings->store());
    request.folder = std::move(name.folder);
    request.name = std::move(name.name);
  } else {
    request.name = file_naming::default_screenshot_name("png");
  }
  clipboard_task(context, std::move(request));
}

}  // namespace marvokel::open
