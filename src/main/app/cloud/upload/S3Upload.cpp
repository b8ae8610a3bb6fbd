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

std::string public_url(const config::S3ProviderConfig& s3, std::string_view key) {
  if (!text::trim_unicode_whitespace(s3.custom_domain).empty()) {
    std::string_view domain = s3.custom_domain;
    while (!domain.empty() && domain.back() == '/') domain.remove_suffix(1);
    return fmt::format("{}/{}", domain, key);
  }
  const std::string host = strip_scheme(s3.endpoint);
  if (host.find(s3.bucket) != std::string::npos) return fmt::format("https://{}/{}", host, key);
  return fmt::format("https://{}/{}/{}", host, s3.bucket, key);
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
