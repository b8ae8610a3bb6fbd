#include "app/update/ReleaseCheck.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

#include <fmt/format.h>

#include "app/update/UpdateBuild.h"
#include "common/json/Json.h"
#include "common/text/Ascii.h"
#include "common/text/Utf8.h"

namespace marvokel::update {
namespace {

bool starts_with_ci(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text::equals_ignoring_ascii_case(text.substr(0, prefix.size()), prefix);
}

bool is_ascii_alnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

constexpr std::array kBlockTags = {"h1", "h2", "h3", "h4", "h5", "h6", "p", "div", "ul",
                                   "ol", "li", "blockquote", "pre", "table", "tr"};

// Where scanning resumes after a script or style element's closing tag, or
// none when it has no complete closing tag.
std::optional<std::size_t> skip_raw_element(std::string_view s, std::size_t from, std::string_view name) {
  std::size_t pos = from;
  while ((pos = s.find("</", pos)) != std::string_view::npos) {
    std::size_t after = pos + 2;
    while (after < s.size() && is_ascii_space(s[after])) ++after;
    if (starts_with_ci(s.substr(after), name)) {
      const std::size_t gt = s.find('>', after);
      if (gt == std::string_view::npos) return std::nullopt;
      return gt + 1;
    }
    pos += 2;
  }
  return std::nullopt;
}

std::string strip_tags(std::string_view s) {
  std::string out;
  std::size_t i = 0;
  while (true) {
    const std::size_t lt = s.find('<', i);
    if (lt == std::string_view::npos) {
      out.append(s.substr(i));
      break;
    }
    out.append(s.substr(i, lt - i));
    const std::size_t gt = s.find('>', lt + 1);
    if (gt == std::string_view::npos) {
      out.append(s.substr(lt));
      break;
    }
    const std::string_view tag = s.substr(lt + 1, gt - lt - 1);
    i = gt + 1;
    if (!tag.empty() && tag.front() == '/') {
      const std::string_view name = tag.substr(1);
      if (std::any_of(kBlockTags.begin(), kBlockTags.end(), [&](const char* t) { return starts_with_ci(name, t); }))
        out += '\n';
      continue;
    }
    if (tag.empty() || !is_ascii_alnum(tag.front())) continue;
    if (starts_with_ci(tag, "script") || starts_with_ci(tag, "style")) {
      if (const auto resume = skip_raw_element(s, i, starts_with_ci(tag, "script") ? "script" : "style")) i = *resume;
    } else if (starts_with_ci(tag, "br")) {
      out += '\n';
    } else if (starts_with_ci(tag, "li")) {
      out += "\n- ";
    }
  }
  return out;
}

std::optional<char32_t> numeric_reference(std::string_view digits, int base) {
  if (digits.empty()) return std::nullopt;
  std::uint32_t value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
  return static_cast<char32_t>(value);
}

std::optional<char32_t> decode_reference(std::string_view ref) {
  if (ref.size() >= 2 && ref[0] == '#' && (ref[1] == 'x' || ref[1] == 'X')) {
    const std::string_view digits = ref.substr(2);
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
      return std::nullopt;
    return numeric_reference(digits, 16);
  }
  if (!ref.empty() && ref[0] == '#') {
    const std::string_view digits = ref.substr(1);
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    return numeric_reference(digits, 10);
  }
  if (ref.empty() || !std::all_of(ref.begin(), ref.end(), is_ascii_alpha)) return std::nullopt;
  static constexpr std::array<std::pair<std::string_view, char32_t>, 10> kNamed = {{
      {"amp", U'&'}, {"lt", U'<'}, {"gt", U'>'}, {"quot", U'"'}, {"apos", U'\''},
      {"nbsp", U' '}, {"mdash", U'\u2014'}, {"ndash", U'\u2013'}, {"hellip", U'\u2026'}, {"copy", U'\u00A9'},
  }};
  for (const auto& [name, c] : kNamed)
    if (text::equals_ignoring_ascii_case(ref, name)) return c;
  return std::nullopt;
}

std::string decode_references(std::string_view s) {
  std::string out;
  std::size_t i = 0;
  while (true) {
    const std::size_t amp = s.find('&', i);
    if (amp == std::string_view::npos) {
      out.append(s.substr(i));
      break;
    }
    out.append(s.substr(i, amp - i));
    const std::size_t semi = s.find(';', amp + 1);
    if (semi == std::string_view::npos) {
      out.append(s.substr(amp));
      break;
    }
    if (const auto c = decode_reference(s.substr(amp + 1, semi - amp - 1))) {
      text::append_utf8(out, *c);
      i = semi + 1;
    } else {
      out += '&';
      i = amp + 1;
    }
  }
  return out;
}

// Lines split at "\n", a "\r" before it dropped.
std::vector<std::string_view> split_lines(std::string_view s) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t nl = s.find('\n', start);
    std::string_view line = s.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    if (nl != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return lines;
}

std::string_view trim_start(std::string_view s) {
  while (!s.empty() && is_ascii_space(s.front())) s.remove_prefix(1);
  return s;
}

const json::Json* string_member(const json::Json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? &*it : nullptr;
}

struct Asset {
  std::string name, url;
  std::uint64_t size = 0;
};

std::optional<Asset> find_asset(const json::Json& assets, const std::function<bool(std::string_view)>& wanted) {
  for (const auto& asset : assets) {
    if (!asset.is_object()) continue;
    const auto* name = string_member(asset, "name");
    const auto* url = string_member(asset, "browser_download_url");
    if (!name || !url || !wanted(name->get_ref<const std::string&>())) continue;
    Asset found{name->get<std::string>(), url->get<std::string>(), 0};
    if (const auto size = asset.find("size"); size != asset.end() && size->is_number_unsigned())
      found.size = size->get<std::uint64_t>();
    return found;
  }
  return std::nullopt;
}

struct ManifestEntry {
  std::optional<std::string> sha512, signature;
};

// The checksum (and signature) the manifest gives for `file`: the first
// "sha512:" line after a line that names it.
ManifestEntry manifest_entry(std::string_view manifest, std::string_view file) {
  ManifestEntry entry;
  std::optional<std::string> current;
  for (const std::string_view raw : split_lines(manifest)) {
    const std::string_view line = trim_start(raw);
    bool named = false;
    for (const std::string_view key : {"- url:", "url:", "path:"}) {
      if (line.starts_with(key)) {
        current = unquote_value(line.substr(key.size()));
        named = true;
        break;
      }
    }
    if (named || current != file) continue;
    if (line.starts_with("sha512:") && !entry.sha512) {
      entry.sha512 = unquote_value(line.substr(7));
    } else if (line.starts_with("signature:") && !entry.signature) {
      entry.signature = unquote_value(line.substr(10));
    }
    if (entry.sha512 && entry.signature) break;
  }
  return entry;
}

}  // namespace

ReleaseFeed default_feed() { return ReleaseFeed{std::string(build::kReleaseApiBase)}; }

HttpSend default_send() { return [](const http::Request& request) { return http::send(request); }; }

std::optional<std::string> status_error(long status, std::string_view url) {
  if (status < 400) return std::nullopt;
  return fmt::format("HTTP status {} for {}", status, url);
}

std::vector<std::uint64_t> parse_version(std::string_view version) {
  std::vector<std::uint64_t> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = version.find_first_of(".-+", start);
    const std::string_view part = version.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    std::uint64_t value = 0;
    const bool digits = !part.empty() && std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digits || std::from_chars(part.data(), part.data() + part.size(), value).ec != std::errc()) value = 0;
    parts.push_back(value);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return parts;
}

bool is_newer(std::string_view release, std::string_view running) {
  const auto a = parse_version(release);
  const auto b = parse_version(running);
  for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    const std::uint64_t x = i < a.size() ? a[i] : 0;
    const std::uint64_t y = i < b.size() ? b[i] : 0;
    if (x != y) return x > y;
  }
  return false;
}

std::optional<std::string> release_notes_to_text(std::string_view body) {
  const std::string decoded = decode_references(strip_tags(body));
  std::string joined;
  bool first = true;
  int breaks = 0;
  for (const std::string_view line : split_lines(decoded)) {
    const std::string words = text::collapse_unicode_whitespace(line);
    if (!first) {
      // At most two line breaks in a row.
      if (breaks < 2) joined += '\n';
      ++breaks;
    }
    first = false;
    if (!words.empty()) {
      joined += words;
      breaks = 0;
    }
  }
  const std::string_view trimmed = text::trim_unicode_whitespace(joined);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

std::string unquote_value(std::string_view rest) {
  std::string_view value = text::trim_unicode_whitespace(rest);
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  return std::string(value);
}

UpdateStatus check_latest_release(std::string_view running_version, const ReleaseFeed& feed, const HttpSend& send) {
  http::Request request;
  request.url = fmt::format("{}/repos/{}/{}/releases/latest", feed.api_base, feed.owner, feed.repository);
  request.headers = {{"User-Agent", "Marvokel"}, {"Accept", "application/vnd.github+json"}};
  request.follow_redirects = true;
  auto response = send(request);
  if (!response) return UpdateStatus::failed(response.error());
  if (auto error = status_error(response->status, request.url)) return UpdateStatus::failed(*error);

  json::Json release;
  try {
    release = json::Json::parse(response->body);
  } catch (const std::exception& e) {
    return UpdateStatus::failed(e.what());
  }
  const json::Json* tag = release.is_object() ? string_member(release, "tag_name") : nullptr;
  if (!tag) return UpdateStatus::failed("the latest release has no tag");
  std::string version = tag->get<std::string>();
  if (version.starts_with('v')) version.erase(0, 1);
  if (!is_newer(version, running_version)) return UpdateStatus::of(UpdateStatus::Kind::UpToDate);

  const auto assets = release.find("assets");
  if (assets == release.end() || !assets->is_array()) return UpdateStatus::of(UpdateStatus::Kind::Unavailable);
  const auto manifest = find_asset(*assets, [](std::string_view name) { return name == kManifestName; });
  if (!manifest) return UpdateStatus::of(UpdateStatus::Kind::Unavailable);
  const auto installer = find_asset(*assets, [](std::string_view name) { return name.ends_with(kInstallerSuffix); });
  if (!installer) return UpdateStatus::failed(fmt::format("release {} has no installer for this platform", version));

  http::Request manifest_request;
  manifest_request.url = manifest->url;
  manifest_request.headers = {{"User-Agent", "Marvokel"}};
  manifest_request.follow_redirects = true;
  auto manifest_response = send(manifest_request);
  if (!manifest_response) return UpdateStatus::failed(manifest_response.error());
  if (auto error = status_error(manifest_response->status, manifest_request.url)) return UpdateStatus::failed(*error);
  const ManifestEntry entry = manifest_entry(manifest_response->body, installer->name);
  if (!entry.sha512) return UpdateStatus::failed(fmt::format("{} has no checksum for {}", kManifestName, installer->name));

  UpdateStatus status;
  status.kind = UpdateStatus::Kind::Available;
  status.version = version;
  status.installer_name = installer->name;
  status.installer_url = installer->url;
  status.installer_size = installer->size;
  status.sha512 = *entry.sha512;
  status.signature = entry.signature.value_or("");
  if (const auto* body = string_member(release, "body")) status.notes = release_notes_to_text(body->get_ref<const std::string&>());
  return status;
}

}  // namespace marvokel::update
