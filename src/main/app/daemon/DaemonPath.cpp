#include "app/daemon/DaemonPath.h"

#include <cstdlib>
#include <string>
#include <system_error>

namespace marvokel::daemon {
namespace fs = std::filesystem;

fs::path resolve_daemon_path(const resources::LookupContext& context, std::optional<std::string_view> override_path) {
  std::error_code ec;
  if (override_path && !override_path->empty() && fs::exists(fs::path(*override_path), ec))
    return fs::path(*override_path);
  if (context.executable) {
    if (fs::path beside = context.executable->parent_path() / kDaemonFileName; fs::exists(beside, ec)) return beside;
  }
  if (auto found = resources::find_resource(context, fs::path("daemon") / kDaemonFileName, resources::kSourceFolder))
    return *found;
  if (context.development_root)
    return *context.development_root / resources::kSourceFolder / "daemon" / kDaemonFileName;
  if (context.executable) return context.executable->parent_path() / kDaemonFileName;
  return {};
}

fs::path resolve_daemon_path() {
  const char* value = std::getenv(std::string(kDaemonPathVariable).c_str());
  return resolve_daemon_path(resources::current_context(),
                             value ? std::optional<std::string_view>(value) : std::nullopt);
}

}  // namespace marvokel::daemon
