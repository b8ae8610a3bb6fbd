#pragma once

namespace marvokel::config {

// Where the key that protects cloud credentials comes from, chosen once at
// load: the desktop's secret store, or a fixed deployment key when the
// secret store is not to be used.
struct MasterKeySource {
  enum class Kind { Keychain, Fixed };
  Kind kind = Kind::Keychain;
  bool operator==(const MasterKeySource&) const = default;
};

// Fixed when MARVOKEL_CONFIG_DIR or MARVOKEL_DISABLE_OS_KEYCHAIN is set and
// not empty; otherwise the secret store.
MasterKeySource choose_master_key_source();

}  // namespace marvokel::config
