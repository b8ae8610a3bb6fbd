#include "app/editor/window/OpenEditor.h"

#include <QFuture>
#include <QImage>
#include <QtConcurrent/QtConcurrentRun>

#include "app/editor/open/LoadImageFile.h"
#include "app/editor/window/EditorWindow.h"
#include "app/state/AppContext.h"
#include "app/util/JobPool.h"

namespace marvokel::editor {
namespace {

struct Loaded {
  std::expected<QImage, std::string> image;
  std::optional<PersistedEditorState> stored;
};

// Every format the project decodes, the colour profile applied and the
// allocation budget kept; the error is the decoder's own text.
std::expected<QImage, std::string> decode(const std::filesystem::path& path) {
  return open::load_image_pixels(path);
}

}  // namespace

void open_image_path(state::AppContext& context, const std::filesystem::path& path,
                     std::optional<PersistedEditorState> stored, std::function<void(bool opened)> opened) {
  util::run_job([path, stored = std::move(stored)]() mutable {
    Loaded loaded{decode(path), std::move(stored)};
    if (!loaded.stored) loaded.stored = PersistedEditorState::load(path.string());
    return loaded;
  }).then(context.continuations.get(), [&context, path, opened = std::move(opened)](Loaded loaded) {
    const bool open = EditorWindow::open(context, path.string(), std::move(loaded.stored), std::move(loaded.image));
    if (opened) opened(open);
  });
}

}  // namespace marvokel::editor
