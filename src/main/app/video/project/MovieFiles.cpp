#include "app/video/project/MovieFiles.h"

#include <algorithm>
#include <string>

#include "common/text/Ascii.h"
#include "common/text/Utf8.h"

namespace marvokel::project {

bool opens_in_video_editor(const std::filesystem::path& path) {
  const std::string extension = path.extension().string();
  if (extension.empty()) return false;
  const std::string_view bare = std::string_view(extension).substr(1);  // the dot
  if (text::sanitize_utf8(bare) != bare) return false;
  return std::ranges::find(kVideoEditorExtensions, text::to_ascii_lower(bare)) != kVideoEditorExtensions.end();
}

}  // namespace marvokel::project
