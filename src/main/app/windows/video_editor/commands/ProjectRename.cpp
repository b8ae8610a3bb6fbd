#include "app/windows/video_editor/commands/ProjectRename.h"

#include "app/video/project/ProjectPaths.h"
#include "common/files/FileIo.h"
#include "common/text/Utf8.h"

namespace marvokel::video_editor {

namespace fs = std::filesystem;

std::string sanitize_project_name(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '"': case '*': case '/': case ':': case '<': case '>': case '?': case '\\': case '|':
        out.push_back('-');
        break;
      default:
        out.push_back(c);
    }
  }
  return std::string(text::trim_unicode_whitespace(out));
}

std::expected<BundleRename, std::string> rename_bundle(const fs::path& recording_path, std::string_view name) {
  const auto bundle = project::bundle_dir(recording_path);
  if (!bundle) return std::unexpected(std::string(kNotARecordingProject));
  const std::string sanitized = sanitize_project_name(name);
  const fs::path parent = bundle->parent_path();
  if (parent.empty() || parent == *bundle) return std::unexpected(std::string(kProjectHasNoParent));
  const fs::path target = parent / (sanitized + std::string(project::kBundleExtension));
  if (target != *bundle) {
    std::error_code error;
    if (fs::symlink_status(target, error).type() != fs::file_type::not_found && !error)
      return std::unexpected(std::string(kProjectNameTaken));
    if (auto moved = files::rename_no_replace(*bundle, target); !moved) {
      if (moved.error() == std::errc::file_exists) return std::unexpected(std::string(kProjectNameTaken));
      return std::unexpected(moved.error().message());
    }
  }
  fs::path new_recording = recording_path == *bundle ? target : target / recording_path.filename();
  return BundleRename{*bundle, target, std::move(new_recording)};
}

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  if (from.empty()) return text;
  std::size_t at = 0;
  while ((at = text.find(from, at)) != std::string::npos) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
  return text;
}

}  // namespace marvokel::video_editor
