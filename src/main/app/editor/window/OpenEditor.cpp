#include "app/editor/window/OpenEditor.h"

#include <QFuture>
#include <QImage>
#include <QtConcurrent/QtConcurrentRun>

#include <fmt/format.h>

#include "app/editor/open/LoadImageFile.h"
#include "app/editor/window/EditorWindow.h"
#include "app/state/AppContext.h"
#include "app/system/Notification.h"
#include "app/util/JobPool.h"
#include "common/log/Log.h"
#include "common/text/Utf8.h"

namespace marvokel::editor {
namespace {

constexpr std::string_view kNotMediaTitle = "Unable to Open File";

struct Loaded {
  std::expected<QImage, images::ImageDecodeError> image;
  std::optional<PersistedEditorState> stored;
};

// Every format the project decodes, the colour profile applied and the
// allocation budget kept; the error is the decoder's own.
std::expected<QImage, images::ImageDecodeError> decode(const std::filesystem::path& path) {
  return open::load_image_pixels(path);
}

// Movies went to the video editor before this: a file that is no image
// either is not something that failed to load as a screenshot.
void tell_not_media(const std::filesystem::path& path) {
  log::warning("editor", "{} is neither a picture nor a movie", path.string());
  notification::notify(kNotMediaTitle, fmt::format("{} is neither a picture nor a movie that Marvokel opens.",
                                                   text::sanitize_utf8(path.filename().string())));
}

}  // namespace

void open_image_path(state::AppContext& context, const std::filesystem::path& path,
                     std::optional<PersistedEditorState> stored, std::function<void(bool opened)> opened) {
  util::run_job([path, stored = std::move(stored)]() mutable {
    Loaded loaded{decode(path), std::move(stored)};
    if (!loaded.stored) loaded.stored = PersistedEditorState::load(path.string());
    return loaded;
  }).then(context.continuations.get(), [&context, path, opened = std::move(opened)](Loaded loaded) {
    if (!loaded.image && open::is_not_an_image(loaded.image.error())) {
      tell_not_media(path);
      if (opened) opened(false);
      return;
    }
    std::expected<QImage, std::string> image = loaded.image ? std::expected<QImage, std::string>(std::move(*loaded.image))
                                                            : std::unexpected(std::move(loaded.image.error().message));
    const bool open = EditorWindow::open(context, path.string(), std::move(loaded.stored), std::move(image));
    if (opened) opened(open);
  });
}

}  // namespace marvokel::editor
