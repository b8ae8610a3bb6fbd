#pragma once

#include <string_view>

namespace marvokel::capture {

// The image type of encoded bytes by their signature ("image/png",
// "image/jpeg", ...); "image/png" when unknown (the daemon writes PNG).
std::string_view image_mime_type(std::string_view bytes);

}  // namespace marvokel::capture
