#include "common/files/ContentFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <thread>

#include <fmt/format.h>

#include "common/crypto/Digest.h"
#include "common/encoding/Hex.h"
#include "common/files/FileIo.h"
#include "common/files/PrivateTemp.h"

namespace marvokel::files {

namespace fs = std::filesystem;

std::expected<fs::path, std::string> keep_content_file(const fs::path& folder, std::span<const std::uint8_t> bytes,
                                                       std::string_view extension) {
  std::error_code error;
  fs::create_directories(folder.parent_path(), error);
  if (error) return std::unexpected(fmt::format("{}: {}", folder.parent_path().string(), error.message()));
  if (auto ok = make_private_dir(folder); !ok) return std::unexpected(ok.error());
  const std::string name = encoding::hex_lower(crypto::sha256(bytes)) + std::string(extension);
  const fs::path target = folder / name;
  struct stat info {};
  if (::lstat(target.c_str(), &info) == 0) {
    if (!S_ISREG(info.st_mode)) return std::unexpected(fmt::format("{} is not a regular file", target.string()));
    // Only ever written whole under this name: one of the right size holds these bytes.
    if (std::uint64_t(info.st_size) == bytes.size()) return target;
  } else if (errno != ENOENT) {
    return std::unexpected(fmt::format("{}: {}", target.string(), std::strerror(errno)));
  }
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // Two fetches of one picture may write at once: each through a temporary file of its own.
  const fs::path temp = folder / fmt::format(".{}.{}.{:x}.part", name, ::getpid(),
                                             std::hash<std::thread::id>{}(std::this_thread::get_id()));
  if (auto written = write_private_file_atomically(target, text, temp); !written)
    return std::unexpected(fmt::format("{}: {}", target.string(), written.error().message()));
  return target;
}

}  // namespace marvokel::files
