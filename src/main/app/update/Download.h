#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/state/UpdateState.h"
#include "app/system/FileDownload.h"
#include "app/update/UpdateStatus.h"

// The installer download: streamed to a private folder, hashed as it
// arrives, checked against the published checksum and moved into place.
namespace marvokel::update {

using http::StreamGet;

struct DownloadJob {
  std::string version{};
  std::optional<std::string> notes{};
  std::string installer_name{};
  std::string installer_url{};
  std::uint64_t installer_size = 0;
  std::string sha512{};
  std::string signature{};
  std::shared_ptr<state::UpdateState> state{};
  // Wakes the progress watcher; a single-slot signal (may be empty).
  std::function<void()> progress_signal{};
};

// The job for an Available status.
DownloadJob download_job(const UpdateStatus& available, std::shared_ptr<state::UpdateState> state);

// Where installers go and how they are fetched.
struct DownloadPlace {
  std::filesystem::path folder{};
  StreamGet get{};
};

// The user's private temporary folder and the HTTP client; an error text
// when the folder cannot be made.
std::expected<DownloadPlace, std::string> default_download_place();

// Blocking: the final path, or the error text. Writes Downloading progress
// into the job's state after every piece when the size is known.
std::expected<std::filesystem::path, std::string> download_installer(const DownloadJob& job, const DownloadPlace& place);

// No separators or ':', and its own last path component (not "", ".", "..").
bool is_plain_file_name(std::string_view name);

}  // namespace marvokel::update
