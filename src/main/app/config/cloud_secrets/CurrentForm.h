#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/config/cloud_secrets/MasterKeySource.h"

// The protected form that is written: "marvokel-app-secret:v1:" and the
// Base64 of version byte 1, a random 16-byte IV, the AES-256-CBC ciphertext
// and an HMAC-SHA256 tag over everything before it.
namespace marvokel::config::cloud_secrets {

inline constexpr std::string_view kCurrentPrefix = "marvokel-app-secret:v1:";

// Mixed with the master key to derive the two keys. Data written with them
// can only be read back with the same texts: they never change.
inline constexpr std::string_view kEncryptionLabel = "marvokel-secrets-enc";
inline constexpr std::string_view kMacLabel = "marvokel-secrets-mac";

inline constexpr std::uint8_t kBlobVersion = 1;
inline constexpr std::size_t kIvSize = 16;
inline constexpr std::size_t kTagSize = 32;
// Version, IV, one cipher block and the tag.
inline constexpr std::size_t kMinBlobSize = 1 + kIvSize + 16 + kTagSize;

struct DerivedKeys {
  std::array<std::uint8_t, 32> encryption;
  std::array<std::uint8_t, 32> mac;
};

// SHA-256 of each label followed by the master key.
DerivedKeys derive_keys(const MasterKey& master_key);

// The stored text for `plain`; nothing when the random source fails.
std::optional<std::string> encrypt(const MasterKey& master_key, std::string_view plain);

// The plain text of a decoded blob; nothing when the blob is too short, of
// another version, fails its tag, is badly padded or is not UTF-8.
std::optional<std::string> decrypt(const MasterKey& master_key, std::span<const std::uint8_t> blob);

}  // namespace marvokel::config::cloud_secrets
