#include "app/update/Download.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

#include <fmt/format.h>

#include "common/crypto/Sha512.h"
#include "common/encoding/Base64.h"
#include "common/files/PrivateTemp.h"
#include "common/os/ErrorText.h"
#include "common/os/UniqueFd.h"
#include "common/os/WriteAll.h"
#include "common/text/Ascii.h"
#include "common/text/Utf8.h"

namespace marvokel::update {
namespace {

std::uint32_t whole_percent(float progress) {
  const double percent = std::round(double(progress) * 100.0);
  if (!(percent > 0)) return 0;
  if (percent >= double(std::numeric_limits<std::uint32_t>::max())) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(percent);
}

// The body's way to disk: the partial file, the digest and the progress.
struct Receiver {
  const DownloadJob& job;
  const DownloadPlace& place;
  std::filesystem::path final_path{};
  std::filesystem::path partial_path{};
  os::UniqueFd file{};
  crypto::Sha512Hasher hasher{};
  std::uint64_t total = 0;
  std::uint64_t downloaded = 0;
  std::atomic<std::uint32_t> last_percent{std::numeric_limits<std::uint32_t>::max()};
  std::optional<std::string> error{};

  void drop_partial() {
    file.reset();
    std::error_code ignored;
    if (!partial_path.empty()) std::filesystem::remove(partial_path, ignored);
  }

  bool fail(std::string message) {
    error = std::move(message);
    drop_partial();
    return false;
  }

  bool on_head(long status, const std::vector<std::pair<std::string, std::string>>& headers) {
    if (auto status_text = status >= 400 ? std::optional(fmt::format("HTTP status {} for {}", status, job.installer_url))
                                         : std::nullopt)
      return fail(*status_text);
    total = job.installer_size;
    for (const auto& [name, value] : headers)
      if (text::equals_ignoring_ascii_case(name, "content-length"))
        if (const auto length = parse_content_length(value)) total = *length;
    if (!is_plain_file_name(job.installer_name)) return fail("the release asset has an invalid file name");

    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    if (since_epoch.count() < 0) return fail("the system clock is set before 1970");
    final_path = place.folder / job.installer_name;
    partial_path = final_path;
    partial_path.replace_extension(fmt::format("part-{}-{}", ::getpid(),
                                               std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count()));
    file = os::UniqueFd(::open(partial_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666));
    if (!file) {
      const int saved = errno;
      partial_path.clear();  // nothing of ours to delete
      return fail(os::error_message(saved));
    }
    return true;
  }

  bool on_body(std::string_view piece) {
    if (auto written = os::write_all(file.get(), piece); !written) return fail(written.error().message());
    hasher.update(std::span(reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size()));
    downloaded += piece.size();
    if (total == 0) return true;
    const float progress = std::min(float(double(downloaded) / double(total)), 1.0f);
    const std::uint32_t percent = whole_percent(progress);
    const std::uint32_t previous = last_percent.exchange(percent);
    if (job.state) {
      UpdateStatus status = UpdateStatus::of(UpdateStatus::Kind::Downloading);
      status.version = job.version;
      status.notes = job.notes;
      status.signature = job.signature;
      status.progress = progress;
      job.state->set_status(std::move(status));
    }
    if (percent != previous && job.progress_signal) job.progress_signal();
    return true;
  }
};

void sync_folder(const std::filesystem::path& folder) {
  os::UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir) ::fsync(dir.get());  // best effort: the rename is already done
}

}  // namespace

DownloadJob download_job(const UpdateStatus& available, std::shared_ptr<state::UpdateState> state) {
  DownloadJob job;
  job.version = available.version;
  job.notes = available.notes;
  job.installer_name = available.installer_name;
  job.installer_url = available.installer_url;
  job.installer_size = available.installer_size;
  job.sha512 = available.sha512;
  job.signature = available.signature;
  job.state = std::move(state);
  return job;
}

std::expected<DownloadPlace, std::string> default_download_place() {
  auto folder = files::private_temp_dir();
  if (!folder) return std::unexpected(folder.error());
  return DownloadPlace{*folder, [](const http::Request& request, const http::StreamSink& sink) {
                         return http::stream(request, sink);
                       }};
}

std::optional<std::uint64_t> parse_content_length(std::string_view value) {
  if (value.empty() || !std::all_of(value.begin(), value.end(), [](char c) { return c > ' ' && c < 0x7F; }))
    return std::nullopt;
  if (value.front() == '+') value.remove_prefix(1);
  if (value.empty() || !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  std::uint64_t length = 0;
  if (std::from_chars(value.data(), value.data() + value.size(), length).ec != std::errc()) return std::nullopt;
  return length;
}

bool is_plain_file_name(std::string_view name) {
  if (name.find_first_of("/\\:") != std::string_view::npos) return false;
  const std::filesystem::path path(name);
  return !name.empty() && name != "." && name != ".." && path.filename() == path;
}

std::expected<std::filesystem::path, std::string> download_installer(const DownloadJob& job, const DownloadPlace& place) {
  Receiver receiver{job, place};
  http::Request request;
  request.url = job.installer_url;
  request.headers = {{"User-Agent", "Marvokel"}};
  request.follow_redirects = true;
  request.timeout = std::chrono::hours(1);
  const http::StreamSink sink{
      [&receiver](long status, const auto& headers) { return receiver.on_head(status, headers); },
      [&receiver](std::string_view piece) { return receiver.on_body(piece); }};
  const auto status = place.get(request, sink);
  if (receiver.error) return std::unexpected(*receiver.error);
  if (!status) {
    receiver.drop_partial();
    return std::unexpected(status.error());
  }

  int synced;
  do synced = ::fsync(receiver.file.get());
  while (synced != 0 && errno == EINTR);
  if (synced != 0) {
    const int saved = errno;
    receiver.drop_partial();
    return std::unexpected(os::error_message(saved));
  }
  receiver.file.reset();

  const crypto::Sha512 digest = receiver.hasher.finish();
  const std::string actual = encoding::base64_encode(digest);
  if (text::trim_unicode_whitespace(actual) != text::trim_unicode_whitespace(job.sha512)) {
    receiver.drop_partial();
    return std::unexpected("the downloaded installer does not match the published checksum");
  }
  std::error_code error;
  if (std::filesystem::symlink_status(receiver.final_path, error).type() != std::filesystem::file_type::not_found) {
    std::filesystem::remove_all(receiver.final_path, error);
    if (error) {
      receiver.drop_partial();
      return std::unexpected(error.message());
    }
  }
  std::filesystem::rename(receiver.partial_path, receiver.final_path, error);
  if (error) {
    receiver.drop_partial();
    return std::unexpected(error.message());
  }
  sync_folder(place.folder);
  return receiver.final_path;
}

}  // namespace marvokel::update
