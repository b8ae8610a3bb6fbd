#include "app/intents/FilePickers.h"

#include <QFuture>

#include <array>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

#include "app/state/AppContext.h"
#include "app/video/project/MovieFiles.h"
#include "app/system/Dialog.h"

namespace marvokel::intents {
namespace {

constexpr std::array<std::string_view, 6> kImageExtensions = {"png", "jpg", "jpeg", "webp", "gif", "bmp"};
constexpr std::string_view kFilterName = "Supported files";

struct Picker {
  const char* title;
  std::span<const std::string_view> extensions;
};

std::optional<Picker> picker_for(IntentCode code) {
  switch (code) {
    case IntentCode::Pin: return Picker{"Pin Image", kImageExtensions};
    case IntentCode::OpenInEditor: return Picker{"Open in Editor", kImageExtensions};
    case IntentCode::OpenInVideoEditor: return Picker{"Open in Video Editor", project::kVideoEditorExtensions};
    default: return std::nullopt;
  }
}

void open_chosen(state::AppContext& context, IntentCode code, const std::filesystem::path& path) {
  auto& actions = context.actions;
  switch (code) {
    case IntentCode::Pin:
      if (actions.open_pin) actions.open_pin(path);
      break;
    case IntentCode::OpenInEditor:
      if (actions.open_image_path) actions.open_image_path(path, true);
      break;
    case IntentCode::OpenInVideoEditor:
      if (actions.open_video_editor) actions.open_video_editor(path);
      break;
    default: break;
  }
}

}  // namespace

void open_file_picker(state::AppContext& context, IntentCode code) {
  const auto picker = picker_for(code);
  if (!picker || context.file_picker_open) return;
  context.file_picker_open = true;
  auto chosen = dialog::choose_file(nullptr, QString::fromLatin1(picker->title),
                                    dialog::name_filter(kFilterName, picker->extensions));
  chosen.then(context.continuations.get(), [&context, code](std::optional<std::filesystem::path> path) {
    context.file_picker_open = false;
    if (path) open_chosen(context, code, *path);
  });
}

}  // namespace marvokel::intents
