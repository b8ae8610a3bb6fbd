#include "app/system/single_instance/FileUrl.h"

#include "common/text/Ascii.h"
#include "common/text/Utf8.h"

namespace marvokel::single_instance {
namespace {

constexpr std::string_view kScheme = "file://";

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The byte of the two characters after a "%", read as one hexadecimal number
// in which a leading "+" is allowed ("%+F" is 0x0F).
std::optional<char> escaped_byte(char first, char second) {
  const int low = hex_value(second);
  if (low < 0) return std::nullopt;
  if (first == '+') return static_cast<char>(low);
  const int high = hex_value(first);
  if (high < 0) return std::nullopt;
  return static_cast<char>(high * 16 + low);
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      if (auto byte = escaped_byte(text[i + 1], text[i + 2])) {
        out.push_back(*byte);
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool has_parent_component(std::string_view path) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = path.find('/', start);
    if (path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start) == "..") return true;
    if (end == std::string_view::npos) return false;
    start = end + 1;
  }
}

}  // namespace

std::optional<std::string> path_from_argument(std::string_view argument) {
  if (!argument.starts_with(kScheme)) return std::nullopt;
  const std::string decoded = percent_decode(argument.substr(kScheme.size()));
  if (!text::is_valid_utf8(decoded) || decoded.find('\0') != std::string::npos) return std::nullopt;

  std::string path;
  if (decoded.starts_with('/')) {
    path = decoded;
  } else {
    const std::size_t slash = decoded.find('/');
    if (slash == std::string::npos || slash == 0) return std::nullopt;
    const std::string_view host = std::string_view(decoded).substr(0, slash);
    if (text::equals_ignoring_ascii_case(host, "localhost")) {
      path = decoded.substr(slash);
    } else if (host.size() == 2 && is_ascii_letter(host[0]) && host[1] == ':') {
      path = decoded;
    } else {
      return std::nullopt;
    }
  }
  if (has_parent_component(path)) return std::nullopt;
  if (path.empty()) return std::nullopt;
  if (!path.starts_with('/')) path.insert(path.begin(), '/');
  return path;
}

}  // namespace marvokel::single_instance
