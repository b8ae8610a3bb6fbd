#include "app/system/single_instance/CommandSending.h"

#include "app/config/ConfigDir.h"
#include "app/system/single_instance/FileUrl.h"
#include "app/system/single_instance/SingleInstance.h"
#include "common/os/UnixSocket.h"
#include "common/os/WriteAll.h"
#include "common/text/Utf8.h"

namespace marvokel::single_instance {
namespace {

namespace fs = std::filesystem;

// The intent whose extra argument is a file path.
constexpr std::string_view kVideoEditorIntent = "open-in-video-editor";

// Relative to this process's working folder; unchanged when that is unknown.
std::string absolute_path(const std::string& path) {
  std::error_code error;
  fs::path absolute = fs::absolute(fs::path(path), error);
  return error ? path : absolute.string();
}

InstanceCommand intent_command(std::span<const std::string> args) {
  if (args.size() < 3) return Activate{};
  Intent intent{text::sanitize_utf8(args[2]), std::nullopt};
  if (args.size() > 3) {
    const std::string& extra = args[3];
    const bool relative_path = intent.id == kVideoEditorIntent && !extra.empty() && fs::path(extra).is_relative();
    intent.extra = text::sanitize_utf8(relative_path ? absolute_path(extra) : extra);
  }
  return intent;
}

}  // namespace

InstanceCommand build_command(std::span<const std::string> args) {
  if (args.size() < 2) return Activate{};
  if (args[1] == "--intent") return intent_command(args);
  OpenPaths open;
  for (const std::string& argument : args.subspan(1)) {
    if (argument.starts_with("--")) continue;
    std::string path = path_from_argument(argument).value_or(argument);
    std::error_code error;
    if (path.empty() || !fs::exists(path, error)) continue;
    path = absolute_path(path);
    if (!text::is_valid_utf8(path)) continue;
    open.paths.push_back(std::move(path));
  }
  if (open.paths.empty()) return Activate{};
  return open;
}

void send_command(const InstanceCommand& command) {
  send_command_to(socket_path_in(config::config_dir()), command);
}

void send_command_to(const fs::path& socket_path, const InstanceCommand& command) {
  auto connection = os::connect_unix_socket(socket_path);
  if (!connection) return;
  (void)os::write_all(connection->get(), encode_command(command));
}

}  // namespace marvokel::single_instance
