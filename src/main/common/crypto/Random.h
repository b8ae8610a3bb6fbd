#pragma once

#include <cstddef>
#include <optional>

#include "common/crypto/Bytes.h"

namespace marvokel::crypto {

// Bytes from the cryptographically secure generator; nothing when it fails.
std::optional<Bytes> random_bytes(std::size_t count);

}  // namespace marvokel::crypto
