#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "app/config/SettingsConfig.h"
#include "app/util/file_naming/FileNaming.h"

// The recording bundle folder: one new, empty "<name>.marvokel" folder per
// recording, in the recordings folder. Runs on the blocking pool.
namespace marvokel::recording {

// "Could not create a recording project in {folder}. {system text}", with the
// system error's kind.
struct BundleError {
  std::string text;
  std::error_code code;
};

// The folder recordings go to: storage.recordingsPath when it names an
// existing folder, else ~/Movies/Marvokel ("Marvokel" without a home).
std::filesystem::path recordings_folder(const config::StorageConfig& storage);

// Creates the bundle folder named from the naming pattern at `now`; a taken
// name gets " 2", " 3", ... before the extension. The creation itself is the
// uniqueness test.
std::expected<std::filesystem::path, BundleError> create_bundle_folder(const config::StorageConfig& storage,
                                                                       const file_naming::LocalDateTime& now);
// The same at the current local time.
std::expected<std::filesystem::path, BundleError> recording_bundle_path(const config::StorageConfig& storage);

// Plain directory removal: succeeds only on an empty folder.
bool remove_empty_folder(const std::filesystem::path& folder);

// "{text} Partial recording files may be available at {folder}." The text is
// ended as a sentence first: a system message such as "...: No space left on
// device" would otherwise run on into the folder sentence.
std::string folder_sentence(std::string_view text, const std::filesystem::path& folder);

}  // namespace marvokel::recording
