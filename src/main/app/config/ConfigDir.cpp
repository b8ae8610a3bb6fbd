#include "app/config/ConfigDir.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace marvokel::config {
namespace {

std::filesystem::path home_dir() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && *found->pw_dir != '\0')
    return found->pw_dir;
  return ".";
}

}  // namespace

std::filesystem::path config_dir() {
  if (const char* dir = std::getenv("MARVOKEL_CONFIG_DIR"); dir != nullptr && *dir != '\0') return dir;
  return home_dir() / ".config" / "marvokel";
}

}  // namespace marvokel::config
