#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

// Renaming a recording's bundle folder: the name rules and the move.
namespace marvokel::video_editor {

inline constexpr std::string_view kNotARecordingProject = "not a recording project";
inline constexpr std::string_view kProjectHasNoParent = "project has no parent";
inline constexpr std::string_view kProjectNameTaken = "a project with this name already exists";

// Each of " * / : < > ? \ | becomes "-" (everything else stays, control
// characters included); surrounding white space is trimmed.
std::string sanitize_project_name(std::string_view text);

struct BundleRename {
  std::filesystem::path old_bundle;
  std::filesystem::path new_bundle;
  std::filesystem::path new_recording_path;
};

// Moves the bundle holding `recording_path` to "<sanitized name>.marvokel"
// beside it, never over anything already there. A name that gives the same
// folder moves nothing. The error is one of the texts above or the file
// system's message.
std::expected<BundleRename, std::string> rename_bundle(const std::filesystem::path& recording_path,
                                                       std::string_view name);

// `text` with every occurrence of `from` replaced by `to`.
std::string replace_all(std::string text, std::string_view from, std::string_view to);

}  // namespace marvokel::video_editor
