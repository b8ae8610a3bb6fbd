#include "app/editor/export/UploadTask.h"

#include "app/editor/export/SnapshotEncoding.h"

namespace marvokel::window {

upload::UploadResult upload_job(editor::ExportSnapshot snapshot, const config::CloudConfig& cloud,
                                const std::string& file_name, const upload::UploadEnvironment& environment) {
  auto png = exporting::encode_image(std::move(snapshot), false);
  if (!png) return std::unexpected(png.error());
  return upload::upload_capture(cloud, file_name,
                                std::string_view(reinterpret_cast<const char*>(png->data()), png->size()), environment);
}

}  // namespace marvokel::window
