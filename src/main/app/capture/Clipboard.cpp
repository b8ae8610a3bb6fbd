#include "app/capture/Clipboard.h"


namespace marvokel::capture {

std::string_view image_mime_type(std::string_view bytes) {
  if (bytes.starts_with("\x89PNG\r\n\x1a\n")) return "image/png";
  if (bytes.starts_with("\xff\xd8\xff")) return "image/jpeg";
  if (bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a")) return "image/gif";
  if (bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP") return "image/webp";
  if (bytes.starts_with("II*") || bytes.starts_with(std::string_view("MM\x00*", 4))) return "image/tiff";
  return "image/png";
}

}  // namespace marvokel::capture
