#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/capture/ErrorChain.h"
#include "app/editor/open/LoadImageFile.h"

namespace marvokel::state {
struct AppContext;
}

// Turning the image on the clipboard into a screenshot file and opening it
// in the editor.
namespace marvokel::open {

struct ClipboardRequest {
  std::vector<std::uint8_t> bytes;  // the clipboard image as it was offered
  std::string folder;               // storage.screenshotsPath, may be empty
  std::string name;                 // the new screenshot's file name
};

struct OpenedClipboardImage {
  std::filesystem::path path;
  std::expected<EditorImage, std::string> image;  // the editor reports a load error itself
};

// The message of an error followed by ": " and each cause, outermost first.
std::string with_causes(const capture::ErrorChain& error);

// Decodes the bytes, writes them as PNG to a hidden temporary file in the
// screenshots folder (or ~/Pictures/Marvokel when the setting is empty or no
// folder), gives it a free name there and loads it back. Blocking: call it
// from a background job.
std::expected<OpenedClipboardImage, capture::ErrorChain> open_clipboard_image(const ClipboardRequest& request);

// Runs open_clipboard_image on the pool, then opens the editor on the new
// file, or logs "[editor] ..." and shows "Clipboard Image Not Saved". UI thread.
void clipboard_task(state::AppContext& context, ClipboardRequest request);

// The "open-clipboard-in-editor" intent: without an image on the clipboard
// it only logs "[editor] clipboard has no image"; otherwise it names a new
// screenshot from the settings and starts clipboard_task. UI thread.
void open_clipboard_in_editor(state::AppContext& context);

}  // namespace marvokel::open
