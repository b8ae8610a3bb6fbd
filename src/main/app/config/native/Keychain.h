#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "common/crypto/Bytes.h"

namespace marvokel::config::native {

// The desktop's store of generic passwords, each keyed by service and
// account. Nothing here ever prompts the user. A store that cannot answer
// (no service, locked, refused) reports an error, never "not found": a
// caller that took it for "not found" would create a new master key and
// lose every secret sealed with the old one.
class Keychain {
 public:
  virtual ~Keychain() = default;

  // The data of the matching item; nothing when there is no such item.
  virtual std::expected<std::optional<crypto::Bytes>, std::string> find(const std::string& service,
                                                                         const std::string& account) = 0;
  // Adds a new item; never replaces one.
  virtual std::expected<void, std::string> add(const std::string& service, const std::string& account,
                                               std::span<const std::uint8_t> data) = 0;
};

// How long one call may take before it is given up as an error.
inline constexpr std::chrono::milliseconds kKeychainCallTimeout{5000};

// The Secret Service on the session bus. No bus traffic happens until the
// first call, and none at all when no session bus is known.
std::shared_ptr<Keychain> secret_service_keychain(std::chrono::milliseconds timeout = kKeychainCallTimeout);

}  // namespace marvokel::config::native
