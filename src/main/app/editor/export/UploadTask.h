#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include <QPointer>

#include "app/cloud/upload/Upload.h"
#include "app/config/CloudConfig.h"
#include "app/editor/export/ExportSnapshot.h"

namespace marvokel::editor {
class EditorWindow;
}
namespace marvokel::state {
struct AppContext;
}

// Uploading the screenshot to the cloud and putting its link on the clipboard.
namespace marvokel::window {

// How long the uploaded or failed status shows before it goes back to idle.
inline constexpr std::chrono::milliseconds kUploadStatusDuration{2000};

// The background part: the PNG, then the upload; the public URL or the
// message of whatever failed. Blocking.
upload::UploadResult upload_job(editor::ExportSnapshot snapshot, const config::CloudConfig& cloud,
                                const std::string& file_name, const upload::UploadEnvironment& environment);

// Encodes the PNG and uploads it in the background; then puts the URL on
// the clipboard and shows "Image Uploaded", or shows "Upload failed". The
// status shows the outcome for `status_duration` unless a newer upload
// changed it meanwhile.
void upload_task(editor::ExportSnapshot snapshot, config::CloudConfig cloud, std::string file_name,
                 QPointer<editor::EditorWindow> window, state::AppContext& context,
                 std::chrono::milliseconds status_duration = kUploadStatusDuration,
                 upload::UploadEnvironment environment = {});

}  // namespace marvokel::window
