#pragma once

#include <cstdint>
#include <span>

// Ed25519 signatures (OpenSSL libcrypto).
namespace marvokel::crypto {

// Whether `signature` (64 bytes) is a valid signature of `message` by the
// holder of `public_key` (32 raw bytes). Wrong sizes are invalid.
bool ed25519_verify(std::span<const std::uint8_t> public_key, std::span<const std::uint8_t> message,
                    std::span<const std::uint8_t> signature);

}  // namespace marvokel::crypto
