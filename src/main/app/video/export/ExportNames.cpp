#include <fmt/format.h>

#include "app/video/export/ExportJob.h"
#include "app/video/project/ProjectPaths.h"
#include "app/windows/video_editor/model/TimelineItems.h"

namespace marvokel::video_export {

std::filesystem::path exported_file_path(const std::filesystem::path& recording_path, std::string_view format) {
  const std::string_view extension = format == "gif" ? "gif" : "mp4";
  const std::string stem = fmt::format("{}-exported", model::project_display_name(recording_path));
  std::filesystem::path folder;
  if (auto bundle = project::bundle_dir(recording_path)) folder = bundle->parent_path();
  else folder = recording_path.parent_path();
  if (folder.empty()) folder = ".";
  return folder / fmt::format("{}.{}", stem, extension);
}

std::uint32_t gif_width_for_resolution(std::string_view resolution) {
  if (resolution == "1080p") return 1920;
  if (resolution == "480p") return 854;
  return 1280;
}

}  // namespace marvokel::video_export
