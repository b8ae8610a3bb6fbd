#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/system/Http.h"
#include "common/os/UniqueFd.h"

// A response body streamed into a file of its own and renamed into place
// only once the caller has checked it: the one way the app downloads to
// disk. Blocking; run it on a background thread.
namespace marvokel::http {

using StreamGet = std::function<std::expected<long, std::string>(const Request&, const StreamSink&)>;

struct FileDownload {
  Request request{};
  // With the final status, before anything is written: the file the body
  // goes to (created or truncated, never through a link), or the text that
  // ends the download.
  std::function<std::expected<std::filesystem::path, std::string>(long status)> on_head{};
  // Permission bits of that file, before the umask.
  unsigned permissions = 0644;
  // Each piece once it is in the file (digests see exactly what was written).
  std::function<void(std::string_view piece)> on_piece{};
  // After each piece: bytes so far and the size the response announced
  // (its last readable content-length), none when it announced none.
  std::function<void(std::uint64_t received, std::optional<std::uint64_t> announced)> on_progress{};
  // Whether a body of another size than the announced one fails (a caller
  // with a checksum of the whole may leave that to the checksum).
  bool require_announced_size = false;
  // What becomes of the file when the download breaks off (it cannot be
  // written, synced or renamed, or the client reports a failure); a body of
  // the wrong size, or one its caller drops, is always removed.
  enum class Leftover { remove, keep } on_failure = Leftover::remove;
  StreamGet get = stream;
};

struct DownloadFailure {
  enum class Stage {
    refused,    // on_head's text
    write,      // the file could not be made, written or synced
    transport,  // no whole response: the client's text
    wrong_size, // the body's size is not the announced one
    rename,
  };
  Stage stage;
  std::string detail{};  // the text of the refusal, the OS or the client
  std::uint64_t received = 0;
  std::uint64_t announced = 0;  // wrong_size only
};

// The whole body on disk under its partial name; removed when dropped
// without a commit.
class DownloadedFile {
 public:
  DownloadedFile(DownloadedFile&&) noexcept;
  DownloadedFile& operator=(DownloadedFile&&) = delete;
  ~DownloadedFile();

  std::uint64_t size() const { return received_; }
  // Syncs the file, renames it over `target` and syncs the folder. A
  // failure leaves the partial file as the download's on_failure says.
  std::expected<void, DownloadFailure> commit(const std::filesystem::path& target);

 private:
  friend std::expected<DownloadedFile, DownloadFailure> download_to_file(const FileDownload& download);
  DownloadedFile(os::UniqueFd file, std::filesystem::path partial, std::uint64_t received,
                 FileDownload::Leftover leftover);
  void discard();
  std::unexpected<DownloadFailure> fail(DownloadFailure why);

  os::UniqueFd file_{};
  std::filesystem::path partial_{};
  std::uint64_t received_ = 0;
  FileDownload::Leftover leftover_ = FileDownload::Leftover::remove;
};

std::expected<DownloadedFile, DownloadFailure> download_to_file(const FileDownload& download);

// A content-length value: optional spaces or tabs around an optional "+"
// and decimal digits that fit 64 bits.
std::optional<std::uint64_t> parse_content_length(std::string_view value);

}  // namespace marvokel::http
