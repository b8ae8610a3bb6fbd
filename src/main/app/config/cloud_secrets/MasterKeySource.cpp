#include "app/config/cloud_secrets/MasterKeySource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "common/os/UniqueFd.h"

namespace marvokel::config {
namespace {

bool env_set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

MasterKeySource choose_master_key_source() {
  if (env_set("MARVOKEL_CONFIG_DIR") || env_set("MARVOKEL_DISABLE_OS_KEYCHAIN"))
    return {MasterKeySource::Kind::Fixed, nullptr, read_fixed_master_key()};
  return {MasterKeySource::Kind::Keychain, native::secret_service_keychain(), std::nullopt};
}

std::optional<MasterKey> read_fixed_master_key() {
  const char* path = std::getenv(kMasterKeyFileVariable);
  if (path == nullptr || *path == '\0') return std::nullopt;
  os::UniqueFd fd(::open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  struct stat st {};
  if (!fd || ::fstat(fd.get(), &st) != 0) return std::nullopt;
  // A key that others may read or replace protects nothing.
  if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) return std::nullopt;

  constexpr std::size_t kDigits = 2 * MasterKey{}.size();
  char text[kDigits + 2];
  ssize_t length = 0;
  for (;;) {
    const ssize_t n = ::read(fd.get(), text + length, sizeof text - static_cast<std::size_t>(length));
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) break;
    length += n;
    if (static_cast<std::size_t>(length) == sizeof text) return std::nullopt;  // longer than a key
  }
  std::string_view digits(text, static_cast<std::size_t>(length));
  if (digits.ends_with('\n')) digits.remove_suffix(1);
  if (digits.size() != kDigits) return std::nullopt;
  MasterKey key{};
  for (std::size_t i = 0; i < key.size(); ++i) {
    const int high = hex_value(digits[2 * i]);
    const int low = hex_value(digits[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    key[i] = static_cast<std::uint8_t>(high << 4 | low);
  }
  return key;
}

}  // namespace marvokel::config
