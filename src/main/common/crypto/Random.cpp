#include "common/crypto/Random.h"

#include <openssl/rand.h>

namespace marvokel::crypto {

std::optional<Bytes> random_bytes(std::size_t count) {
  Bytes out(count);
  if (count > 0 && RAND_bytes(out.data(), static_cast<int>(count)) != 1) return std::nullopt;
  return out;
}

}  // namespace marvokel::crypto
