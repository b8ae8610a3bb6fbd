#include "app/config/cloud_secrets/CloudSecrets.h"

#include <cstdlib>

namespace marvokel::config {

namespace {

bool env_set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

}  // namespace

MasterKeySource choose_master_key_source() {
  if (env_set("MARVOKEL_CONFIG_DIR") || env_set("MARVOKEL_DISABLE_OS_KEYCHAIN"))
    return {MasterKeySource::Kind::Fixed};
  return {MasterKeySource::Kind::Keychain};
}

namespace cloud_secrets {

bool has_protected_prefix(std::string_view text) {
  return text.starts_with(kCurrentPrefix) || text.starts_with(kPredecessorPrefix);
}

Revealed reveal(const std::string& stored, const MasterKeySource&) {
  if (stored.empty()) return {};
  // Not revealable in this build: keep the stored form so it survives saves.
  return {"", StoredCredential{stored, std::nullopt}};
}

ProtectedField protect_field(const std::string& plain, const std::optional<StoredCredential>& cached,
                             const MasterKeySource&) {
  if (plain.empty()) {
    // A value that could not be revealed survives as it was stored.
    if (cached && !cached->plain) return {cached->stored, cached, false};
    return {};
  }
  if (cached && cached->plain == plain && cached->stored.starts_with(kCurrentPrefix))
    return {cached->stored, cached, false};
  // Sealing is not built yet, so this value cannot be protected. Keep the
  // earlier protected text where there is one; never write plain text.
  if (cached && has_protected_prefix(cached->stored)) return {cached->stored, cached, cached->plain != plain};
  return {"", std::nullopt, true};
}

}  // namespace cloud_secrets
}  // namespace marvokel::config
