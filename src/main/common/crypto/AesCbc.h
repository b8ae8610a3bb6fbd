#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "common/crypto/Bytes.h"

// AES in CBC mode with PKCS#7 padding (OpenSSL libcrypto). The key length
// chooses the variant: 16 bytes AES-128, 32 bytes AES-256; the IV is 16
// bytes. Nothing comes back for any other length or, on decryption, for a
// ciphertext that is not whole blocks or whose padding is wrong.
namespace marvokel::crypto {

inline constexpr std::size_t kAesBlockSize = 16;

std::optional<Bytes> aes_cbc_encrypt(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv,
                                     std::span<const std::uint8_t> plain);
std::optional<Bytes> aes_cbc_decrypt(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv,
                                     std::span<const std::uint8_t> cipher);

}  // namespace marvokel::crypto
