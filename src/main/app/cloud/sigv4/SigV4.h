#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "common/crypto/Digest.h"
#include "common/encoding/Hex.h"

// AWS Signature Version 4 for S3-compatible services (header-based
// authorisation, empty query string).
namespace marvokel::sigv4 {

using Header = std::pair<std::string, std::string>;

struct SigningInput {
  std::string method{};
  std::string host{};            // no scheme
  std::string canonical_path{};  // already percent-encoded; used as given
  std::string region{};          // "auto" when empty
  std::string access_key_id{};
  std::string secret_access_key{};
  std::string payload_hash{};  // the x-amz-content-sha256 value
  std::string amz_date{};      // "%Y%m%dT%H%M%SZ" in UTC
  std::vector<Header> extra_headers{};
};

// The signed headers sorted by lower-case name, followed by "authorization".
// Callers send all of them except "host", which the HTTP client writes from
// the URL. The amz date must hold at least its eight date characters.
std::vector<Header> sign_request(const SigningInput& input);

crypto::Sha256 hmac_sha256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> message);
using encoding::hex_lower;

// A request time in the amz date form, UTC.
std::string amz_date(std::chrono::system_clock::time_point time);

// The x-amz-content-sha256 values the callers use.
inline constexpr std::string_view kUnsignedPayload = "UNSIGNED-PAYLOAD";
inline constexpr std::string_view kEmptyPayloadHash =
    "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

}  // namespace marvokel::sigv4
