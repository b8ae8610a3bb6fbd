#include "app/util/Resources.h"

#include <system_error>

#include "common/os/Executable.h"

namespace marvokel::resources {
namespace fs = std::filesystem;

namespace {

bool regular_file_at(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

bool directory_at(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

// <prefix>/share/marvokel when the executable is installed as <prefix>/bin/<name>.
std::optional<fs::path> installed_resources(const fs::path& executable) {
  const fs::path folder = executable.parent_path();
  if (folder.filename() != "bin") return std::nullopt;
  const fs::path resources = folder.parent_path() / kInstalledResourcesFolder;
  if (!directory_at(resources)) return std::nullopt;
  return resources;
}

}  // namespace

LookupContext current_context() {
  LookupContext context;
  if (auto executable = os::current_executable()) context.executable = std::move(*executable);
#ifdef MARVOKEL_DEVELOPMENT_ROOT
  context.development_root = fs::path(MARVOKEL_DEVELOPMENT_ROOT);
#endif
  return context;
}

fs::path normal_components(const fs::path& relative) {
  fs::path out;
  for (const fs::path& part : relative) {
    if (part.empty() || part == "." || part == ".." || part == part.root_name() || part == part.root_directory())
      continue;
    out /= part;
  }
  return out;
}

namespace {

template <typename Matches>
std::optional<fs::path> find_entry(const LookupContext& context, const fs::path& relative,
                                   std::string_view development_folder, Matches matches) {
  const fs::path rel = normal_components(relative);
  if (rel.empty()) return std::nullopt;
  const fs::path dev = normal_components(fs::path(development_folder));

  if (context.executable) {
    const fs::path folder = context.executable->parent_path();
    if (auto resources = installed_resources(*context.executable)) {
      if (fs::path candidate = *resources / rel; matches(candidate)) return candidate;
    } else if (fs::path candidate = folder / rel; matches(candidate)) {
      return candidate;
    }
    if (context.development_root) {
      for (fs::path ancestor = folder;; ancestor = ancestor.parent_path()) {
        if (fs::path candidate = ancestor / dev / rel; matches(candidate)) return candidate;
        if (ancestor == ancestor.parent_path() || ancestor.empty()) break;
      }
    }
  }
  if (context.development_root) {
    if (fs::path candidate = *context.development_root / dev / rel; matches(candidate)) return candidate;
  }
  return std::nullopt;
}

}  // namespace

std::optional<fs::path> find_resource(const LookupContext& context, const fs::path& relative,
                                      std::string_view development_folder) {
  return find_entry(context, relative, development_folder, regular_file_at);
}

std::optional<fs::path> find_resource_folder(const LookupContext& context, const fs::path& relative,
                                             std::string_view development_folder) {
  return find_entry(context, relative, development_folder, directory_at);
}

std::optional<fs::path> find_resources_dir(const fs::path& relative, std::string_view development_folder) {
  return find_resource(current_context(), relative, development_folder);
}

std::optional<fs::path> resources_dir(std::string_view first_part, std::string_view file) {
  return find_resources_dir(normal_components(fs::path(first_part)) / normal_components(fs::path(file)),
                            kSourceFolder);
}

}  // namespace marvokel::resources
