#include "app/cloud/upload/RestUpload.h"

#include <charconv>
#include <cstdint>

#include <fmt/format.h>

#include "app/cloud/upload/ResponseText.h"
#include "app/system/Http.h"
#include "common/json/Json.h"
#include "common/text/Utf8.h"

namespace marvokel::upload {
namespace {

constexpr std::string_view kDefaultFieldName = "file";

// An array index: decimal digits with at most one leading "+".
std::optional<std::size_t> parse_index(std::string_view segment) {
  if (segment.starts_with('+')) segment.remove_prefix(1);
  if (segment.empty()) return std::nullopt;
  std::size_t index = 0;
  const auto [end, error] = std::from_chars(segment.data(), segment.data() + segment.size(), index);
  if (error != std::errc() || end != segment.data() + segment.size()) return std::nullopt;
  return index;
}

// A name inside the part's quoted parameters: a double quote or a line break
// would end the parameter or the header early, so they are percent-encoded as
// browsers send them; every other name goes out unchanged.
std::string quoted_parameter(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (const char c : name) {
    if (c == '"') out += "%22";
    else if (c == '\r') out += "%0D";
    else if (c == '\n') out += "%0A";
    else out.push_back(c);
  }
  return out;
}

}  // namespace

std::string multipart_boundary(std::chrono::system_clock::time_point time) {
  const auto since_epoch = std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
  const auto nanos = since_epoch < 0 ? std::uint64_t{0} : static_cast<std::uint64_t>(since_epoch);
  return fmt::format("----MarvokelBoundary{:032x}", nanos);
}

std::string multipart_body(std::string_view boundary, std::string_view field_name, std::string_view file_name,
                           std::string_view content_type, std::string_view bytes) {
  std::string body = fmt::format(
      "--{}\r\nContent-Disposition: form-data; name=\"{}\"; filename=\"{}\"\r\nContent-Type: {}\r\n\r\n", boundary,
      quoted_parameter(field_name), quoted_parameter(file_name), content_type);
  body.append(bytes);
  body += fmt::format("\r\n--{}--\r\n", boundary);
  return body;
}

std::optional<std::string> string_at_path(const json::Json& document, std::string_view path) {
  std::string dotted;
  for (const char c : path) {
    if (c == '[') dotted.push_back('.');
    else if (c != ']') dotted.push_back(c);
  }
  const json::Json* node = &document;
  std::string_view rest = dotted;
  while (true) {
    const std::size_t dot = rest.find('.');
    const std::string_view segment = rest.substr(0, dot);
    if (!segment.empty()) {
      if (node->is_object()) {
        const auto member = node->find(std::string(segment));
        if (member == node->end()) return std::nullopt;
        node = &*member;
      } else if (node->is_array()) {
        const auto index = parse_index(segment);
        if (!index || *index >= node->size()) return std::nullopt;
        node = &(*node)[*index];
      } else {
        return std::nullopt;
      }
    }
    if (dot == std::string_view::npos) break;
    rest.remove_prefix(dot + 1);
  }
  if (!node->is_string()) return std::nullopt;
  return node->get<std::string>();
}

UploadResult url_from_response(const config::RestProviderConfig& rest, std::string_view body) {
  const std::string text(text::trim_unicode_whitespace(text::sanitize_utf8(body)));
  if (rest.response_is_plain_text) {
    if (text.empty()) return std::unexpected("Response body is empty");
    return text;
  }
  if (rest.response_url_path.empty())
    return std::unexpected("Response URL path is not configured");
  const json::Json document = json::Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (document.is_discarded()) return std::unexpected("Response is not valid JSON");
  auto url = string_at_path(document, rest.response_url_path);
  if (!url) return std::unexpected(fmt::format("URL not found at path \"{}\" in response", rest.response_url_path));
  return std::move(*url);
}

UploadResult upload_rest(const config::RestProviderConfig& rest, std::string_view file_name,
                         std::string_view content_type, std::string_view bytes, const UploadEnvironment& environment) {
  if (text::trim_unicode_whitespace(rest.url).empty()) return std::unexpected("the upload URL is not configured");

  const std::string_view trimmed_field = text::trim_unicode_whitespace(rest.file_field_name);
  const std::string_view field_name = trimmed_field.empty() ? kDefaultFieldName : trimmed_field;
  const std::string boundary = multipart_boundary(environment.now());
  const std::string body = multipart_body(boundary, field_name, file_name, content_type, bytes);

  http::Request request{
      .method = "POST",
      .url = rest.url,
      .headers = {{"Content-Type", fmt::format("multipart/form-data; boundary={}", boundary)}},
      .body = body,
      .timeout = environment.timeout,
  };
  for (const auto& header : rest.headers) {
    const std::string_view key = text::trim_unicode_whitespace(header.key);
    if (!key.empty()) request.headers.emplace_back(std::string(key), header.value);
  }

  auto response = http::send(request);
  if (!response) return std::unexpected(fmt::format("upload failed: {}", response.error()));
  if (response->status < 200 || response->status > 299)
    return std::unexpected(fmt::format("Upload failed: {} - {}", response->status, body_excerpt(response->body)));
  return url_from_response(rest, response->body);
}

}  // namespace marvokel::upload
