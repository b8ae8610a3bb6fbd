#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/system/Http.h"
#include "app/update/UpdateStatus.h"

// The release check: is a release newer than the running one published, and
// where are its installer, checksum and signature?
namespace marvokel::update {

// Names of the release assets this platform installs from.
inline constexpr std::string_view kManifestName = "latest-linux.yml";
inline constexpr std::string_view kInstallerSuffix = "-x86_64-linux.tar.gz";

// Where releases are published: the REST API of the code-hosting service.
struct ReleaseFeed {
  std::string api_base;  // e.g. "https://api.github.com", no trailing "/"
  std::string owner = "Kestrawin";
  std::string repository = "Marvokel";
};

// One blocking HTTP exchange; the check's two GETs go through it.
using HttpSend = std::function<std::expected<http::Response, std::string>(const http::Request&)>;

// The feed, the running version and the HTTP client the application uses.
ReleaseFeed default_feed();
HttpSend default_send();

// Blocking; every failure becomes a Failed status.
UpdateStatus check_latest_release(std::string_view running_version, const ReleaseFeed& feed = default_feed(),
                                  const HttpSend& send = default_send());

// Splits at '.', '-' and '+'; a part that is not a plain decimal counts as 0.
std::vector<std::uint64_t> parse_version(std::string_view version);

// Whether `release` is strictly newer than `running`, position by position.
bool is_newer(std::string_view release, std::string_view running);

// Release notes (which may hold HTML) as plain text; none when nothing is left.
std::optional<std::string> release_notes_to_text(std::string_view body);

// A manifest value: trimmed, and without one pair of matching quotes.
std::string unquote_value(std::string_view rest);

// The error text of a response that is not a success (status 400 and above).
std::optional<std::string> status_error(long status, std::string_view url);

}  // namespace marvokel::update
