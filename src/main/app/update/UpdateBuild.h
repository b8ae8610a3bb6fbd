#pragma once

#include <string_view>

// Values fixed when the application is built (CMake cache variables).
namespace marvokel::update::build {

// The running version the release check compares with.
extern const std::string_view kAppVersion;
// The REST API of the code-hosting service that publishes the releases.
extern const std::string_view kReleaseApiBase;
// The Ed25519 public key (Base64 of its 32 bytes) that release archives must
// be signed with; empty in builds that cannot install updates.
extern const std::string_view kReleasePublicKey;

}  // namespace marvokel::update::build
