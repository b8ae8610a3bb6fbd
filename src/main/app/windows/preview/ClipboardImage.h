#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include <QByteArray>

namespace marvokel::preview {

// The capture at `path` as PNG bytes for the clipboard, or the error text:
// "could not read {path}", "could not decode the capture" or "could not
// prepare the clipboard image: {}". Blocking: call it off the UI thread.
// Captures carry no stored editor document in this build (the screenshot
// editor is not part of it), so the image is copied as it was saved.
std::expected<QByteArray, std::string> clipboard_png(const std::filesystem::path& path);

}  // namespace marvokel::preview
