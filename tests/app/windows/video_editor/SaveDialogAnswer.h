#pragma once

// A save panel for the video editor's export that answers at once with one
// path, as a person who typed it and pressed Save.
#include <QFuture>

#include <filesystem>
#include <optional>

#include "app/windows/video_editor/VideoEditorWindow.h"

namespace marvokel::video_editor::test_support {

inline VideoEditorCommands::SaveDialog save_dialog_answering(std::filesystem::path out) {
  return [out = std::move(out)](QWidget*, const std::filesystem::path&, const QString&, const QString&) {
    return QtFuture::makeReadyFuture(std::optional<std::filesystem::path>(out));
  };
}

}  // namespace marvokel::video_editor::test_support
