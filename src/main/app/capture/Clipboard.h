#pragma once

#include <string>
#include <string_view>

namespace marvokel::capture {

// The image type of encoded bytes by their signature ("image/png",
// "image/jpeg", ...); "image/png" when unknown (the daemon writes PNG).
std::string_view image_mime_type(std::string_view bytes);

// Puts the file's bytes on the clipboard unchanged, as an image of the type
// they show. UI thread.
void set_clipboard_image(const std::string& bytes);
// Puts plain text on the clipboard. UI thread.
void set_clipboard_text(const std::string& text);

}  // namespace marvokel::capture
