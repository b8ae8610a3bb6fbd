#include "app/cloud/upload/S3Upload.h"

#include <fmt/format.h>

#include "app/cloud/sigv4/SigV4.h"
#include "app/cloud/upload/Endpoint.h"
#include "app/cloud/upload/ResponseText.h"
#include "app/system/Http.h"
#include "common/text/Utf8.h"

namespace marvokel::upload {
namespace {

bool is_unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '/' || c == '_' || c == '~';
}

std::string trimmed(std::string_view text) { return std::string(text::trim_unicode_whitespace(text)); }

}  // namespace

std::string object_key(const config::S3ProviderConfig& s3, std::string_view file_name) {
  if (text::trim_unicode_whitespace(s3.path_prefix).empty()) return std::string(file_name);
  return s3.path_prefix + std::string(file_name);
}

std::string encode_object_key(std::string_view key) {
  std::string out;
  out.reserve(key.size());
  for (const char ch : key) {
    const auto c = static_cast<unsigned char>(ch);
    if (is_unreserved(c)) out.push_back(ch);
    else out += fmt::format("%{:02X}", c);
  }
  return out;
}

bool endpoint_names_bucket(std::string_view endpoint, std::string_view bucket) {
  if (bucket.empty()) return false;
  const std::string rest = strip_scheme(endpoint);
  const std::string_view address(rest);
  const std::size_t slash = address.find('/');
  std::string_view authority = address.substr(0, slash);
  // The port is no part of the name; a bracketed IPv6 address has no labels.
  if (const std::size_t colon = authority.rfind(':');
      colon != std::string_view::npos && authority.find(']') == std::string_view::npos)
    authority = authority.substr(0, colon);
  // Virtual-hosted style: the bucket is one or more whole leading labels
  // ("shots.s3.example.com", "my.shots.example.com"), or the whole host.
  const std::string host = "." + std::string(authority) + ".";
  if (host.find("." + std::string(bucket) + ".") != std::string::npos) return true;
  // Path style written into the endpoint: "host/shots".
  if (slash == std::string_view::npos) return false;
  std::string_view path = address.substr(slash + 1);
  while (!path.empty()) {
    const std::size_t next = path.find('/');
    if (path.substr(0, next) == bucket) return true;
    if (next == std::string_view::npos) break;
    path.remove_prefix(next + 1);
  }
  return false;
}

std::string public_url(const config::S3ProviderConfig& s3, std::string_view key) {
  const std::string encoded = encode_object_key(key);
  if (!text::trim_unicode_whitespace(s3.custom_domain).empty()) {
    std::string_view domain = s3.custom_domain;
    while (!domain.empty() && domain.back() == '/') domain.remove_suffix(1);
    return fmt::format("{}/{}", domain, encoded);
  }
  // The link's scheme is the endpoint's: an http-only server has no https.
  const std::string base = normalize_endpoint(s3.endpoint);
  if (endpoint_names_bucket(s3.endpoint, s3.bucket)) return fmt::format("{}/{}", base, encoded);
  return fmt::format("{}/{}/{}", base, s3.bucket, encoded);
}

UploadResult upload_s3(const config::S3ProviderConfig& s3, std::string_view file_name, std::string_view content_type,
                       std::string_view bytes, const UploadEnvironment& environment) {
  if (const auto missing = require_field(s3)) return std::unexpected(fmt::format("the S3 {} is not configured", *missing));

  const std::string key = object_key(s3, file_name);
  const std::string canonical_path = fmt::format("/{}/{}", s3.bucket, encode_object_key(key));

  const auto signed_headers = sigv4::sign_request({
      .method = "PUT",
      .host = strip_scheme(s3.endpoint),
      .canonical_path = canonical_path,
      .region = trimmed(s3.region),
      .access_key_id = trimmed(s3.access_key_id),
      .secret_access_key = trimmed(s3.secret_access_key),
      .payload_hash = std::string(sigv4::kUnsignedPayload),
      .amz_date = sigv4::amz_date(environment.now()),
      .extra_headers = {{"content-type", std::string(content_type)}, {"x-amz-acl", "public-read"}},
  });

  http::Request request{
      .method = "PUT",
      .url = normalize_endpoint(s3.endpoint) + canonical_path,
      .body = bytes,
      .timeout = environment.timeout,
  };
  for (const auto& header : signed_headers) {
    if (header.first != "host") request.headers.push_back(header);
  }

  auto response = http::send(request);
  if (!response) return std::unexpected(fmt::format("S3 upload failed: {}", response.error()));
  if (response->status < 200 || response->status > 299)
    return std::unexpected(fmt::format("S3 upload failed: {} - {}", response->status, body_excerpt(response->body)));
  return public_url(s3, key);
}

}  // namespace marvokel::upload
