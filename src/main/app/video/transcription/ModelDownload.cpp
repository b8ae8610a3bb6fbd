// The model download: streamed into "<model>.part", checked against the
// published size and SHA-1, renamed into place only when it is whole.
#include <algorithm>
#include <memory>

#include <fmt/format.h>

#include "app/system/FileDownload.h"
#include "app/video/transcription/Transcription.h"
#include "common/crypto/LibCrypto.h"

namespace marvokel::transcription {

namespace fs = std::filesystem;

namespace {

std::string reason_phrase(long status) {
  switch (status) {
    case 300: return "Multiple Choices";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 408: return "Request Timeout";
    case 410: return "Gone";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return {};
  }
}

// Says what a person can do: where the model file can be put by hand.
std::string downloaded_failed(const fs::path& target, std::string_view why) {
  return fmt::format("the model could not be downloaded: {}. Put {} in the models folder {} yourself, then try again",
                     why, target.filename().string(), target.parent_path().string());
}
std::string write_failed(std::string_view why) { return fmt::format("could not write the model: {}", why); }

struct DigestDeleter {
  void operator()(EVP_MD_CTX* context) const { crypto::libcrypto().md_ctx_free(context); }
};

}  // namespace

std::expected<void, std::string> download_model(const std::string& url, const fs::path& target,
                                                const std::optional<ModelChecksum>& expected,
                                                const MessageSender& sender) {
  const auto& loaded = crypto::loaded_libcrypto();
  if (!loaded) return std::unexpected(downloaded_failed(target, "SHA-1 is not available: " + loaded.error()));
  const crypto::LibCrypto& c = *loaded;
  std::unique_ptr<EVP_MD_CTX, DigestDeleter> digest(c.md_ctx_new());
  if (!digest || c.digest_init(digest.get(), c.sha1(), nullptr) != 1)
    return std::unexpected(downloaded_failed(target, "SHA-1 is not available"));

  http::FileDownload download;
  download.request.url = url;
  download.request.timeout = kModelDownloadTimeLimit;
  download.request.follow_redirects = true;  // the model host answers from a CDN behind a redirect
  download.request.headers.emplace_back("User-Agent", "Marvokel");
  download.require_announced_size = true;
  download.on_failure = http::FileDownload::Leftover::keep;
  download.on_head = [&](long status) -> std::expected<fs::path, std::string> {
    if (status < 200 || status > 299) {
      const std::string phrase = reason_phrase(status);
      return std::unexpected(phrase.empty() ? std::to_string(status) : fmt::format("{} {}", status, phrase));
    }
    fs::path part = target;
    part += ".part";
    return part;
  };
  download.on_piece = [&](std::string_view piece) { c.digest_update(digest.get(), piece.data(), piece.size()); };
  std::uint8_t last_percent = 0;
  download.on_progress = [&](std::uint64_t received, std::optional<std::uint64_t> size) {
    if (!size || *size == 0) return;
    const auto percent = static_cast<std::uint8_t>(std::min(received, *size) * 100 / *size);
    if (percent != last_percent) {
      last_percent = percent;
      send_download_progress(sender, percent);
    }
  };

  auto file = http::download_to_file(download);
  if (!file) {
    const http::DownloadFailure& failure = file.error();
    using Stage = http::DownloadFailure::Stage;
    switch (failure.stage) {
      case Stage::write: return std::unexpected(write_failed(failure.detail));
      case Stage::wrong_size:
        return std::unexpected(
            downloaded_failed(target, fmt::format("only {} of {} bytes arrived", failure.received, failure.announced)));
      case Stage::refused:
      case Stage::transport:
      case Stage::rename: return std::unexpected(downloaded_failed(target, failure.detail));
    }
  }
  if (expected) {
    if (file->size() != expected->size)
      return std::unexpected(
          downloaded_failed(target, fmt::format("{} bytes arrived, the model has {}", file->size(), expected->size)));
    unsigned char value[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    c.digest_final(digest.get(), value, &length);
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) hex += fmt::format("{:02x}", value[i]);
    if (hex != expected->sha1)
      return std::unexpected(
          downloaded_failed(target, fmt::format("its SHA-1 checksum {} is not the published {}", hex, expected->sha1)));
  }
  if (auto committed = file->commit(target); !committed) {
    const http::DownloadFailure& failure = committed.error();
    if (failure.stage == http::DownloadFailure::Stage::rename)
      return std::unexpected(fmt::format("could not save the model: {}", failure.detail));
    return std::unexpected(write_failed(failure.detail));
  }
  send_download_progress(sender, 100);
  return {};
}

}  // namespace marvokel::transcription
