#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "common/crypto/Bytes.h"

// Hashes and message authentication (OpenSSL libcrypto).
namespace marvokel::crypto {

using Sha256 = std::array<std::uint8_t, 32>;
using Md5 = std::array<std::uint8_t, 16>;

Sha256 sha256(std::span<const std::uint8_t> data);
// MD5 only names things (cache files); never use it where security matters.
Md5 md5(std::span<const std::uint8_t> data);

Sha256 hmac_sha256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data);

// Compares in time that depends only on the length, never on where the
// bytes differ (for tags and other secrets). Different lengths are unequal.
bool constant_time_equal(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);

// PBKDF2 with HMAC-SHA1; nothing when the library refuses the parameters.
std::optional<Bytes> pbkdf2_hmac_sha1(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
                                      int iterations, std::size_t length);

}  // namespace marvokel::crypto
