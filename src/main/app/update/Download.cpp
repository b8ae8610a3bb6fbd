#include "app/update/Download.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <system_error>

#include <fmt/format.h>

#include "app/system/FileDownload.h"
#include "common/crypto/Sha512.h"
#include "common/encoding/Base64.h"
#include "common/files/PrivateTemp.h"
#include "common/text/Utf8.h"

namespace marvokel::update {
namespace {

std::uint32_t whole_percent(float progress) {
  const double percent = std::round(double(progress) * 100.0);
  if (!(percent > 0)) return 0;
  if (percent >= double(std::numeric_limits<std::uint32_t>::max())) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(percent);
}

// Downloading progress into the job's state after every piece, and a wake-up
// for the watcher when the whole percent changes.
struct Progress {
  const DownloadJob& job;
  std::atomic<std::uint32_t> last_percent{std::numeric_limits<std::uint32_t>::max()};

  void report(std::uint64_t downloaded, std::uint64_t total) {
    if (total == 0) return;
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
  }
};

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

bool is_plain_file_name(std::string_view name) {
  if (name.find_first_of("/\\:") != std::string_view::npos) return false;
  const std::filesystem::path path(name);
  return !name.empty() && name != "." && name != ".." && path.filename() == path;
}

std::expected<std::filesystem::path, std::string> download_installer(const DownloadJob& job, const DownloadPlace& place) {
  const std::filesystem::path final_path = place.folder / job.installer_name;
  crypto::Sha512Hasher hasher;
  Progress progress{job};

  http::FileDownload download;
  download.request.url = job.installer_url;
  download.request.headers = {{"User-Agent", "Marvokel"}};
  download.request.follow_redirects = true;
  download.request.timeout = std::chrono::hours(1);
  download.get = place.get;
  download.permissions = 0666;
  download.on_head = [&](long status) -> std::expected<std::filesystem::path, std::string> {
    if (status >= 400) return std::unexpected(fmt::format("HTTP status {} for {}", status, job.installer_url));
    if (!is_plain_file_name(job.installer_name)) return std::unexpected("the release asset has an invalid file name");
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    if (since_epoch.count() < 0) return std::unexpected("the system clock is set before 1970");
    std::filesystem::path partial = final_path;
    partial.replace_extension(fmt::format("part-{}-{}", ::getpid(),
                                          std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count()));
    return partial;
  };
  download.on_piece = [&](std::string_view piece) {
    hasher.update(std::span(reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size()));
  };
  download.on_progress = [&](std::uint64_t downloaded, std::optional<std::uint64_t> announced) {
    progress.report(downloaded, announced.value_or(job.installer_size));
  };

  auto file = http::download_to_file(download);
  if (!file) return std::unexpected(std::move(file.error().detail));

  const std::string actual = encoding::base64_encode(hasher.finish());
  if (text::trim_unicode_whitespace(actual) != text::trim_unicode_whitespace(job.sha512))
    return std::unexpected("the downloaded installer does not match the published checksum");
  std::error_code error;
  if (std::filesystem::symlink_status(final_path, error).type() != std::filesystem::file_type::not_found) {
    std::filesystem::remove_all(final_path, error);
    if (error) return std::unexpected(error.message());
  }
  if (auto committed = file->commit(final_path); !committed)
    return std::unexpected(std::move(committed.error().detail));
  return final_path;
}

}  // namespace marvokel::update
