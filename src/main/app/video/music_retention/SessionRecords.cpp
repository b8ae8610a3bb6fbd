#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "app/video/music_retention/MusicRetention.h"
#include "common/crypto/Digest.h"
#include "common/encoding/Hex.h"
#include "common/json/Json.h"

namespace marvokel::music_retention {

namespace {

// The object form with `key` present exactly once (repeats fail the parse).
std::optional<json::Json> read_record(std::string_view text, std::string_view key) {
  auto value = json::parse_strict(text);
  if (!value || !value->is_object()) return std::nullopt;
  auto it = value->find(key);
  if (it == value->end()) return std::nullopt;
  return *it;
}

}  // namespace

std::optional<std::uint32_t> read_session_record(std::string_view text) {
  auto pid = read_record(text, "pid");
  if (!pid || !pid->is_number_integer()) return std::nullopt;
  if (pid->is_number_unsigned()) {
    const auto value = pid->get<std::uint64_t>();
    if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    return static_cast<std::uint32_t>(value);
  }
  const auto value = pid->get<std::int64_t>();
  if (value < 0 || value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

std::optional<std::string> read_candidate(std::string_view text) {
  auto name = read_record(text, "fileName");
  if (!name || !name->is_string()) return std::nullopt;
  return name->get<std::string>();
}

std::string json_file_name(std::string_view file_name) {
  const auto digest = crypto::sha256(crypto::bytes_of(file_name));
  return encoding::hex_lower(digest) + ".json";
}

std::expected<void, Error> sync_path(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(Error{ErrorKind::Io, std::strerror(errno)});
  const int synced = ::fsync(fd);
  const int saved = errno;
  ::close(fd);
  if (synced != 0) return std::unexpected(Error{ErrorKind::Io, std::strerror(saved)});
  return {};
}

void remove_and_sync(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) == 0) (void)sync_path(path.parent_path());
}

}  // namespace marvokel::music_retention
