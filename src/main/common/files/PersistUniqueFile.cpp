#include "common/files/PersistUniqueFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include <fmt/format.h>

#include "common/files/FileIo.h"
#include "common/log/Log.h"
#include "common/os/UniqueFd.h"
#include "common/os/WriteAll.h"

namespace marvokel::files {
namespace {

namespace fs = std::filesystem;

fs::path candidate(const fs::path& destination, std::uint64_t index) {
  if (index == 0) return destination;
  fs::path name = fmt::format("{} ({}){}", destination.stem().string(), index, destination.extension().string());
  return destination.parent_path() / name;
}

enum class CopyOutcome { Done, NameTaken };

// Creates `target` exclusively and copies `source` into it.
std::expected<CopyOutcome, std::string> copy_exclusive(const fs::path& source, const fs::path& target) {
  os::UniqueFd out(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!out.valid()) {
    if (errno == EEXIST) return CopyOutcome::NameTaken;
    return std::unexpected(std::error_code(errno, std::generic_category()).message());
  }
  auto fail = [&](const std::string& why) -> std::expected<CopyOutcome, std::string> {
    out.reset();
    std::error_code ignored;
    fs::remove(target, ignored);
    return std::unexpected(why);
  };
  auto bytes = read_file(source);
  if (!bytes) return fail(bytes.error().message());
  if (auto written = os::write_all(out.get(), *bytes); !written) return fail(written.error().message());
  if (::close(out.release()) != 0) {
    std::error_code ignored;
    fs::remove(target, ignored);
    return std::unexpected(std::error_code(errno, std::generic_category()).message());
  }
  return CopyOutcome::Done;
}

}  // namespace

std::expected<fs::path, std::string> persist_unique_file(const fs::path& source, const fs::path& destination) {
  bool copying = false;
  for (std::uint64_t index = 0;; ++index) {
    const fs::path target = candidate(destination, index);
    if (!copying) {
      if (::link(source.c_str(), target.c_str()) == 0) {
        std::error_code removed;
        if (!fs::remove(source, removed) && removed)
          log::error("capture", "failed to remove {}: {}", source.string(), removed.message());
        return target;
      }
      if (errno == EEXIST) continue;
      copying = true;  // linking cannot work here: copy into exclusive names from now on
    }
    auto copied = copy_exclusive(source, target);
    if (!copied) return std::unexpected(copied.error());
    if (*copied == CopyOutcome::NameTaken) continue;
    std::error_code removed;
    if (!fs::remove(source, removed) && removed)
      log::error("capture", "failed to remove {}: {}", source.string(), removed.message());
    return target;
  }
}

}  // namespace marvokel::files
