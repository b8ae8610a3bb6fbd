#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace marvokel::config {

// One credential as config.json holds it, and the plain text it stands for
// (absent when the stored form could not be revealed).
struct StoredCredential {
  std::string stored;
  std::optional<std::string> plain;
  bool operator==(const StoredCredential&) const = default;
};

// What each protected field last was on disk, so that an unchanged
// credential is written back in the same form instead of being sealed anew.
struct CredentialCache {
  std::optional<StoredCredential> secret;  // cloud.s3.secretAccessKey
  // One entry per cloud.rest.headers entry, in order: header name and value.
  std::vector<std::optional<std::pair<std::string, StoredCredential>>> headers;
  bool operator==(const CredentialCache&) const = default;
};

}  // namespace marvokel::config
