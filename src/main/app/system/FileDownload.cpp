#include "app/system/FileDownload.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <system_error>
#include <utility>

#include "common/os/ErrorText.h"
#include "common/os/WriteAll.h"
#include "common/text/Ascii.h"

namespace marvokel::http {
namespace {

using Stage = DownloadFailure::Stage;

void sync_folder(const std::filesystem::path& folder) {
  os::UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir) ::fsync(dir.get());  // best effort: the rename is already done
}

}  // namespace

std::optional<std::uint64_t> parse_content_length(std::string_view value) {
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!value.empty() && blank(value.front())) value.remove_prefix(1);
  while (!value.empty() && blank(value.back())) value.remove_suffix(1);
  if (value.starts_with('+')) value.remove_prefix(1);
  if (value.empty() || !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  std::uint64_t length = 0;
  if (std::from_chars(value.data(), value.data() + value.size(), length).ec != std::errc()) return std::nullopt;
  return length;
}

DownloadedFile::DownloadedFile(os::UniqueFd file, std::filesystem::path partial, std::uint64_t received,
                               FileDownload::Leftover leftover)
    : file_(std::move(file)), partial_(std::move(partial)), received_(received), leftover_(leftover) {}

DownloadedFile::DownloadedFile(DownloadedFile&& other) noexcept
    : file_(std::move(other.file_)),
      partial_(std::exchange(other.partial_, {})),
      received_(other.received_),
      leftover_(other.leftover_) {}

DownloadedFile::~DownloadedFile() { discard(); }

void DownloadedFile::discard() {
  file_.reset();
  std::error_code ignored;
  if (!partial_.empty()) std::filesystem::remove(partial_, ignored);
  partial_.clear();
}

std::unexpected<DownloadFailure> DownloadedFile::fail(DownloadFailure why) {
  if (leftover_ == FileDownload::Leftover::keep) partial_.clear();
  discard();
  why.received = received_;
  return std::unexpected(std::move(why));
}

std::expected<void, DownloadFailure> DownloadedFile::commit(const std::filesystem::path& target) {
  int synced;
  do synced = ::fsync(file_.get());
  while (synced != 0 && errno == EINTR);
  if (synced != 0 || ::close(file_.release()) != 0) return fail({Stage::write, os::error_message(errno)});
  std::error_code error;
  std::filesystem::rename(partial_, target, error);
  if (error) return fail({Stage::rename, error.message()});
  partial_.clear();
  sync_folder(target.parent_path());
  return {};
}

std::expected<DownloadedFile, DownloadFailure> download_to_file(const FileDownload& download) {
  std::optional<DownloadFailure> stop;  // set by the sink when it ends the request
  os::UniqueFd file;
  std::filesystem::path partial;
  std::optional<std::uint64_t> announced;
  std::uint64_t received = 0;

  // Drops what was written, unless the caller keeps a broken-off download.
  auto fail = [&](DownloadFailure why, bool broken_off) -> std::unexpected<DownloadFailure> {
    file.reset();
    std::error_code ignored;
    if (!partial.empty() && !(broken_off && download.on_failure == FileDownload::Leftover::keep))
      std::filesystem::remove(partial, ignored);
    why.received = received;
    return std::unexpected(std::move(why));
  };

  StreamSink sink;
  sink.on_head = [&](long status, const std::vector<std::pair<std::string, std::string>>& headers) {
    for (const auto& [name, value] : headers)
      if (text::equals_ignoring_ascii_case(name, "content-length"))
        if (const auto length = parse_content_length(value)) announced = *length;
    auto target = download.on_head(status);
    if (!target) {
      stop = DownloadFailure{Stage::refused, std::move(target.error())};
      return false;
    }
    file.reset(::open(target->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, download.permissions));
    if (!file) {
      stop = DownloadFailure{Stage::write, os::error_message(errno)};
      return false;
    }
    partial = std::move(*target);
    return true;
  };
  sink.on_body = [&](std::string_view piece) {
    if (auto written = os::write_all(file.get(), piece); !written) {
      stop = DownloadFailure{Stage::write, written.error().message()};
      return false;
    }
    if (download.on_piece) download.on_piece(piece);
    received += piece.size();
    if (download.on_progress) download.on_progress(received, announced);
    return true;
  };

  const auto finished = download.get(download.request, sink);
  if (stop) return fail(std::move(*stop), true);
  if (!finished) return fail({Stage::transport, finished.error()}, true);
  // A body shorter than announced is a cut connection, whatever the client said.
  if (download.require_announced_size && announced && *announced > 0 && received != *announced) {
    DownloadFailure cut{Stage::wrong_size};
    cut.announced = *announced;
    return fail(std::move(cut), false);
  }
  return DownloadedFile(std::move(file), std::move(partial), received, download.on_failure);
}

}  // namespace marvokel::http
