#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/config/cloud_secrets/MasterKeySource.h"

// The protected form of the application's earlier version, only ever read:
// "marvokel-safe-storage:v1:" and the Base64 of "v10" and an AES-128-CBC
// ciphertext under a key derived from a password in the keychain.
namespace marvokel::config::cloud_secrets {

inline constexpr std::string_view kPredecessorPrefix = "marvokel-safe-storage:v1:";
inline constexpr std::string_view kPredecessorService = "Marvokel Safe Storage";
inline constexpr std::string_view kPredecessorAccount = "Marvokel";
inline constexpr std::string_view kPredecessorSalt = "pebblerun";
inline constexpr int kPredecessorIterations = 1003;
inline constexpr std::string_view kPredecessorMarker = "v10";

// The plain text of a decoded blob under `password`.
std::optional<std::string> decrypt_predecessor(std::span<const std::uint8_t> password,
                                               std::span<const std::uint8_t> blob);

// The plain text of a stored predecessor-form text (prefix included), with
// the password from the keychain. Never with a fixed key.
std::optional<std::string> reveal_predecessor(std::string_view stored, const MasterKeySource& source);

}  // namespace marvokel::config::cloud_secrets
