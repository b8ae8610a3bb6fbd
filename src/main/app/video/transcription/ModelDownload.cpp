// The model download: streamed into "<model>.part", checked against the
// published size and SHA-1, renamed into place only when it is whole.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>
#include <system_error>

#include <fmt/format.h>

#include "app/system/Http.h"
#include "app/video/transcription/Transcription.h"
#include "common/crypto/LibCrypto.h"
#include "common/files/FileIo.h"
#include "common/os/UniqueFd.h"
#include "common/os/WriteAll.h"
#include "common/text/Ascii.h"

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

// An unsigned decimal with an optional "+"; none unless it is above 0.
std::optional<std::uint64_t> content_length(std::string_view value) {
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  if (!value.empty() && value.front() == '+') value.remove_prefix(1);
  std::uint64_t size = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), size);
  if (error != std::errc() || end != value.data() + value.size() || value.empty() || size == 0) return std::nullopt;
  return size;
}

struct DigestDeleter {
  void operator()(EVP_MD_CTX* context) const { crypto::libcrypto().md_ctx_free(context); }
};

}  // namespace

std::expected<void, std::string> download_model(const std::string& url, const fs::path& target,
                                                const std::optional<ModelChecksum>& expected,
                                                const MessageSender& sender) {
  fs::path part = target;
  part += ".part";

  http::Request request;
  request.url = url;
  request.timeout = kModelDownloadTimeLimit;
  request.follow_redirects = true;  // the model host answers from a CDN behind a redirect
  request.headers.emplace_back("User-Agent", "Marvokel");

  os::UniqueFd file;
  const auto& loaded = crypto::loaded_libcrypto();
  if (!loaded) return std::unexpected(downloaded_failed(target, "SHA-1 is not available: " + loaded.error()));
  const crypto::LibCrypto& c = *loaded;
  std::unique_ptr<EVP_MD_CTX, DigestDeleter> digest(c.md_ctx_new());
  if (!digest || c.digest_init(digest.get(), c.sha1(), nullptr) != 1)
    return std::unexpected(downloaded_failed(target, "SHA-1 is not available"));

  std::optional<std::string> stop_reason;  // set by the sink when it ends the request
  std::optional<std::uint64_t> size;
  std::uint64_t received = 0;
  std::uint8_t last_percent = 0;

  http::StreamSink sink;
  sink.on_head = [&](long status, const std::vector<std::pair<std::string, std::string>>& headers) {
    if (status < 200 || status > 299) {
      const std::string phrase = reason_phrase(status);
      stop_reason = downloaded_failed(target, phrase.empty() ? std::to_string(status) : fmt::format("{} {}", status, phrase));
      return false;
    }
    for (const auto& [name, value] : headers)
      if (text::equals_ignoring_ascii_case(name, "content-length")) size = content_length(value);
    file.reset(::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644));
    if (!file) {
      stop_reason = write_failed(std::strerror(errno));
      return false;
    }
    return true;
  };
  sink.on_body = [&](std::string_view piece) {
    if (auto written = os::write_all(file.get(), piece); !written) {
      stop_reason = write_failed(written.error().message());
      return false;
    }
    c.digest_update(digest.get(), piece.data(), piece.size());
    received += piece.size();
    if (size) {
      const auto percent = static_cast<std::uint8_t>(std::min(received, *size) * 100 / *size);
      if (percent != last_percent) {
        last_percent = percent;
        send_download_progress(sender, percent);
      }
    }
    return true;
  };

  const auto finished = http::stream(request, sink);
  if (stop_reason) return std::unexpected(*stop_reason);
  if (!finished) return std::unexpected(downloaded_failed(target, finished.error()));

  const auto discard = [&](std::string why) -> std::expected<void, std::string> {
    file.reset();
    std::error_code ignored;
    fs::remove(part, ignored);
    return std::unexpected(downloaded_failed(target, why));
  };
  // A body shorter than announced is a cut connection, whatever the client said.
  if (size && received != *size) return discard(fmt::format("only {} of {} bytes arrived", received, *size));
  if (expected) {
    if (received != expected->size)
      return discard(fmt::format("{} bytes arrived, the model has {}", received, expected->size));
    unsigned char value[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    c.digest_final(digest.get(), value, &length);
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) hex += fmt::format("{:02x}", value[i]);
    if (hex != expected->sha1)
      return discard(fmt::format("its SHA-1 checksum {} is not the published {}", hex, expected->sha1));
  }
  if (::fsync(file.get()) != 0) return std::unexpected(write_failed(std::strerror(errno)));
  if (::close(file.release()) != 0) return std::unexpected(write_failed(std::strerror(errno)));
  std::error_code ec;
  fs::rename(part, target, ec);
  if (ec) return std::unexpected(fmt::format("could not save the model: {}", ec.message()));
  send_download_progress(sender, 100);
  return {};
}

}  // namespace marvokel::transcription
