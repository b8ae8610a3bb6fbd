#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "app/config/cloud_secrets/MasterKeySource.h"
#include "common/crypto/Bytes.h"

// The master key of the protected form, and reading keychain items.
namespace marvokel::config::cloud_secrets {

inline constexpr std::string_view kMasterKeyService = "com.kestrawin.marvokel.app.cloud-secrets";
inline constexpr std::string_view kMasterKeyAccount = "master-key";

// An item's data; nothing when there is no item or it holds no data; an error
// when the store cannot answer or a name holds a NUL character.
std::expected<std::optional<crypto::Bytes>, std::string> read_keychain_item(native::Keychain& keychain,
                                                                            std::string_view service,
                                                                            std::string_view account);

// For encryption: the fixed key, or the keychain's master key, created when
// there is none. An error when the store cannot answer, when the item holds
// anything but 32 bytes (it is never overwritten), or when the fixed source
// has no key.
std::expected<MasterKey, std::string> master_key(const MasterKeySource& source);

// For revealing: like master_key, but a missing key is an error and nothing
// is ever created.
std::expected<MasterKey, std::string> existing_master_key(const MasterKeySource& source);

}  // namespace marvokel::config::cloud_secrets
