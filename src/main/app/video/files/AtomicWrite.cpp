#include "app/video/files/AtomicWrite.h"

#include "common/crypto/Random.h"
#include "common/encoding/Hex.h"
#include "common/files/FileIo.h"

namespace marvokel::video {

std::expected<void, std::string> write_file_atomically(const std::filesystem::path& target, std::string_view bytes) {
  const std::filesystem::path parent = target.parent_path();
  if (parent.empty() || !target.has_filename()) return std::unexpected(std::string("file has no parent directory"));
  const auto token = crypto::random_bytes(8);
  if (!token) return std::unexpected(std::string("no random bytes for a temporary file name"));
  const std::filesystem::path temporary =
      parent / ("." + target.filename().string() + "." + encoding::hex_lower(*token) + ".tmp");
  auto written = files::write_private_file_atomically(target, bytes, temporary);
  if (!written) return std::unexpected(written.error().message());
  return {};
}

}  // namespace marvokel::video
