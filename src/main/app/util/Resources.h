#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

// Finds the files the app carries beside itself (the daemon, FFmpeg, the
// transcriber, keyboard sounds) in the install tree, and in development
// builds also in the source tree. Never creates anything; answers with an
// existing regular file (symbolic links followed) or nothing. Nothing is ever
// looked up relative to the working directory.
namespace marvokel::resources {

// Development folders: where a resource lives in a checkout.
inline constexpr std::string_view kSourceFolder = "src/main";  // daemon, FFmpeg, transcriber
inline constexpr std::string_view kPublicFolder = "public";    // keyboard sounds
inline constexpr std::string_view kResourcesFolder = "resources";  // UI fonts

// An installed app sits in <prefix>/bin; its resources are in this folder of
// <prefix>.
inline constexpr std::string_view kInstalledResourcesFolder = "share/marvokel";

// What a lookup starts from.
struct LookupContext {
  std::optional<std::filesystem::path> executable;  // the running program; none when unknown
  // The repository's top folder. Only development builds have one; without
  // it neither the executable's ancestors nor the checkout are searched.
  std::optional<std::filesystem::path> development_root;
};

// This process: /proc/self/exe, and the repository root recorded at build
// time when the build enables development lookups.
LookupContext current_context();

// Keeps only the normal name components: ".", ".." and a leading "/" are
// dropped, so the result can never climb out of the folder it is joined to.
std::filesystem::path normal_components(const std::filesystem::path& relative);

// The lookup of `relative` with development folder `development_folder`:
// - installed (the executable's folder is "bin" and <prefix>/share/marvokel
//   exists): <prefix>/share/marvokel/<relative>; the executable's own
//   folder is not tried;
// - otherwise: <executable's folder>/<relative>;
// - development builds only: <ancestor>/<development folder>/<relative> for
//   the executable's folder and each ancestor up to the root, then the same
//   under the repository root.
std::optional<std::filesystem::path> find_resource(const LookupContext& context, const std::filesystem::path& relative,
                                                   std::string_view development_folder);

// The same lookup for a folder (symbolic links followed).
std::optional<std::filesystem::path> find_resource_folder(const LookupContext& context,
                                                          const std::filesystem::path& relative,
                                                          std::string_view development_folder);

std::optional<std::filesystem::path> find_resources_dir(const std::filesystem::path& relative,
                                                        std::string_view development_folder);
// `file` joined onto `first_part`, looked up with the folder "src/main".
std::optional<std::filesystem::path> resources_dir(std::string_view first_part, std::string_view file);

}  // namespace marvokel::resources
