#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/config/cloud_secrets/CredentialCache.h"
#include "app/config/cloud_secrets/MasterKeySource.h"

// Turning cloud credentials between their plain form in memory and their
// protected form in config.json.
//
// Sealing and opening the protected forms is not part of this build yet.
// Until it is, no stored credential is revealed (the field reads empty and
// its stored text is kept in the cache, so every save writes it back
// unchanged), and a new non-empty credential cannot be protected: it is never
// written in plain text, the field keeps its earlier protected text or is
// written empty, and the save reports the failure.
namespace marvokel::config::cloud_secrets {

inline constexpr std::string_view kCurrentPrefix = "marvokel-app-secret:v1:";
inline constexpr std::string_view kPredecessorPrefix = "marvokel-safe-storage:v1:";

bool has_protected_prefix(std::string_view text);

struct Revealed {
  std::string plain;
  std::optional<StoredCredential> entry;
};

// Never fails outwardly: what cannot be revealed reads as "".
Revealed reveal(const std::string& stored, const MasterKeySource& source);

struct ProtectedField {
  std::string stored;
  std::optional<StoredCredential> entry;
  bool failed = false;
};

// `cached` is the cache entry for this field, if any.
ProtectedField protect_field(const std::string& plain, const std::optional<StoredCredential>& cached,
                             const MasterKeySource& source);

}  // namespace marvokel::config::cloud_secrets
