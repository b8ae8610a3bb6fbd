#include "common/crypto/Random.h"

#include "common/crypto/LibCrypto.h"

namespace marvokel::crypto {

std::optional<Bytes> random_bytes(std::size_t count) {
  const auto& c = loaded_libcrypto();
  if (!c) return std::nullopt;
  Bytes out(count);
  if (count > 0 && c->rand_bytes(out.data(), static_cast<int>(count)) != 1) return std::nullopt;
  return out;
}

}  // namespace marvokel::crypto
