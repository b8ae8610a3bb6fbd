#include "app/video/export/ExportJob.h"

namespace marvokel::video_export {

std::expected<std::filesystem::path, std::string> run_export(ExportRequest, bool, const ProgressCallback&,
                                                             const CancelCheck&) {
  return std::unexpected(std::string("the video export is not available in this build"));
}

}  // namespace marvokel::video_export
