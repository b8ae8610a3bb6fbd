#include "app/cloud/sigv4/SigV4.h"

#include <algorithm>
#include <ctime>
#include <string_view>

#include <fmt/format.h>

#include "common/text/Ascii.h"
#include "common/text/Utf8.h"

namespace marvokel::sigv4 {
namespace {

constexpr std::string_view kAlgorithm = "AWS4-HMAC-SHA256";
constexpr std::string_view kService = "s3";
constexpr std::string_view kTerminator = "aws4_request";
constexpr std::string_view kDefaultRegion = "auto";

crypto::Sha256 hmac(std::span<const std::uint8_t> key, std::string_view message) {
  return hmac_sha256(key, crypto::bytes_of(message));
}

}  // namespace

crypto::Sha256 hmac_sha256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> message) {
  return crypto::hmac_sha256(key, message);
}

std::vector<Header> sign_request(const SigningInput& in) {
  const std::string_view region = in.region.empty() ? kDefaultRegion : std::string_view(in.region);
  const std::string_view date_stamp = std::string_view(in.amz_date).substr(0, 8);

  std::vector<Header> headers{
      {"host", in.host}, {"x-amz-content-sha256", in.payload_hash}, {"x-amz-date", in.amz_date}};
  for (const auto& [name, value] : in.extra_headers) headers.emplace_back(text::to_ascii_lower(name), value);
  std::stable_sort(headers.begin(), headers.end(), [](const Header& a, const Header& b) { return a.first < b.first; });
  // A repeated name keeps only its first entry.
  headers.erase(std::unique(headers.begin(), headers.end(),
                            [](const Header& a, const Header& b) { return a.first == b.first; }),
                headers.end());

  std::string signed_headers;
  std::string canonical_headers;
  for (const auto& [name, value] : headers) {
    if (!signed_headers.empty()) signed_headers += ';';
    signed_headers += name;
    canonical_headers += fmt::format("{}:{}\n", name, text::trim_unicode_whitespace(value));
  }

  const std::string canonical_request = fmt::format("{}\n{}\n\n{}\n{}\n{}", in.method, in.canonical_path,
                                                    canonical_headers, signed_headers, in.payload_hash);
  const std::string scope = fmt::format("{}/{}/{}/{}", date_stamp, region, kService, kTerminator);
  const std::string string_to_sign = fmt::format("{}\n{}\n{}\n{}", kAlgorithm, in.amz_date, scope,
                                                 hex_lower(crypto::sha256(crypto::bytes_of(canonical_request))));

  const std::string secret = fmt::format("AWS4{}", in.secret_access_key);
  const auto k1 = hmac(crypto::bytes_of(secret), date_stamp);
  const auto k2 = hmac(k1, region);
  const auto k3 = hmac(k2, kService);
  const auto k4 = hmac(k3, kTerminator);
  const std::string signature = hex_lower(hmac(k4, string_to_sign));

  headers.emplace_back("authorization", fmt::format("{} Credential={}/{}, SignedHeaders={}, Signature={}", kAlgorithm,
                                                    in.access_key_id, scope, signed_headers, signature));
  return headers;
}

std::string amz_date(std::chrono::system_clock::time_point time) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm utc{};
  ::gmtime_r(&seconds, &utc);
  char text[32];
  const std::size_t n = std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
  return std::string(text, n);
}

}  // namespace marvokel::sigv4
