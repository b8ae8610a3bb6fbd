#include "common/crypto/Digest.h"

#include <stdexcept>

#include "common/crypto/LibCrypto.h"

namespace marvokel::crypto {

Sha256 sha256(std::span<const std::uint8_t> data) {
  Sha256 out{};
  libcrypto().sha256(data.data(), data.size(), out.data());
  return out;
}

Md5 md5(std::span<const std::uint8_t> data) {
  Md5 out{};
  unsigned int length = 0;
  const LibCrypto& c = libcrypto();
  if (c.digest(data.data(), data.size(), out.data(), &length, c.md5(), nullptr) != 1 || length != out.size())
    throw std::runtime_error("MD5 failed");
  return out;
}

Sha256 hmac_sha256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data) {
  Sha256 out{};
  unsigned int length = 0;
  // An empty key still needs a valid pointer.
  static constexpr std::uint8_t kNoKey = 0;
  const void* key_data = key.empty() ? &kNoKey : key.data();
  const LibCrypto& c = libcrypto();
  if (c.hmac(c.evp_sha256(), key_data, static_cast<int>(key.size()), data.data(), data.size(), out.data(), &length) ==
          nullptr ||
      length != out.size())
    throw std::runtime_error("HMAC-SHA256 failed");
  return out;
}

bool constant_time_equal(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  if (a.size() != b.size()) return false;
  return libcrypto().memcmp(a.data(), b.data(), a.size()) == 0;
}

std::optional<Bytes> pbkdf2_hmac_sha1(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
                                      int iterations, std::size_t length) {
  const auto& c = loaded_libcrypto();
  if (!c) return std::nullopt;
  Bytes out(length);
  if (c->pbkdf2_hmac_sha1(reinterpret_cast<const char*>(password.data()), static_cast<int>(password.size()),
                             salt.data(), static_cast<int>(salt.size()), iterations, static_cast<int>(length),
                             out.data()) != 1)
    return std::nullopt;
  return out;
}

}  // namespace marvokel::crypto
