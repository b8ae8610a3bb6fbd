#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "app/config/native/Keychain.h"

namespace marvokel::config {

using MasterKey = std::array<std::uint8_t, 32>;

// Where the key that protects cloud credentials comes from, chosen once at
// load: the desktop's secret store, or a fixed deployment key when the
// secret store is not to be used.
struct MasterKeySource {
  enum class Kind { Keychain, Fixed };
  Kind kind = Kind::Keychain;
  // Kind::Keychain: the store that holds the master key.
  std::shared_ptr<native::Keychain> keychain;
  // Kind::Fixed: the deployment's key; absent when the deployment gives
  // none, and then no credential can be protected.
  std::optional<MasterKey> fixed_key;
  bool operator==(const MasterKeySource&) const = default;
};

// The deployment's fixed key: the file named by this variable, holding the
// key as 64 hexadecimal digits (a final newline allowed). The file must be a
// regular file of this user that no one else may read or write.
inline constexpr const char* kMasterKeyFileVariable = "MARVOKEL_MASTER_KEY_FILE";

// Fixed when MARVOKEL_CONFIG_DIR or MARVOKEL_DISABLE_OS_KEYCHAIN is set and
// not empty; otherwise the secret store. Makes no keychain call.
MasterKeySource choose_master_key_source();

// The key in the file that kMasterKeyFileVariable names, if that is set and
// the file is as described there.
std::optional<MasterKey> read_fixed_master_key();

}  // namespace marvokel::config
