#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "common/json/JsonFwd.h"

namespace marvokel::daemon {
class DaemonClient;
}

// Printing a screenshot through the daemon's print module. The composition
// and encoding happen before; this is the part that talks to the daemon.
namespace marvokel::window {

inline constexpr const char* kPrintModule = "print";
inline constexpr const char* kPrintMethod = "image";

// {"imageBase64": the PNG in padded standard Base64}: the request's only key.
json::Json print_params(std::span<const std::uint8_t> png);

// Makes sure the daemon runs, then sends print/image with the PNG and waits
// for the reply (the client's reply limit). The daemon's reply value is not
// used; its error, or the start failure, is the message. Blocking: call it
// from a background job.
std::expected<void, std::string> send_print(daemon::DaemonClient& client, std::span<const std::uint8_t> png);

}  // namespace marvokel::window
