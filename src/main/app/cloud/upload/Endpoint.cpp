#include "app/cloud/upload/Endpoint.h"

#include <array>
#include <utility>

#include "common/text/Utf8.h"

namespace marvokel::upload {
namespace {

std::string_view without_trailing_slashes(std::string_view text) {
  while (!text.empty() && text.back() == '/') text.remove_suffix(1);
  return text;
}

}  // namespace

std::optional<std::string_view> require_field(const config::S3ProviderConfig& s3) {
  const std::array<std::pair<const std::string*, std::string_view>, 4> fields{{
      {&s3.endpoint, "endpoint"},
      {&s3.bucket, "bucket"},
      {&s3.access_key_id, "access key"},
      {&s3.secret_access_key, "secret key"},
  }};
  for (const auto& [value, name] : fields) {
    if (text::trim_unicode_whitespace(*value).empty()) return name;
  }
  return std::nullopt;
}

std::string strip_scheme(std::string_view endpoint) {
  if (endpoint.starts_with("https://")) endpoint.remove_prefix(8);
  if (endpoint.starts_with("http://")) endpoint.remove_prefix(7);
  return std::string(without_trailing_slashes(endpoint));
}

std::string normalize_endpoint(std::string_view endpoint) {
  const std::string_view base = without_trailing_slashes(endpoint);
  if (base.starts_with("http://") || base.starts_with("https://")) return std::string(base);
  return "https://" + std::string(base);
}

}  // namespace marvokel::upload
