#include "common/crypto/Ed25519.h"

#include <memory>

#include "common/crypto/LibCrypto.h"

namespace marvokel::crypto {

bool ed25519_verify(std::span<const std::uint8_t> public_key, std::span<const std::uint8_t> message,
                    std::span<const std::uint8_t> signature) {
  if (public_key.size() != 32 || signature.size() != 64) return false;
  const auto& loaded = loaded_libcrypto();
  if (!loaded) return false;
  const LibCrypto& c = *loaded;
  std::unique_ptr<EVP_PKEY, decltype(c.pkey_free)> key(
      c.pkey_new_raw_public_key(EVP_PKEY_ED25519, nullptr, public_key.data(), public_key.size()), c.pkey_free);
  if (!key) return false;
  std::unique_ptr<EVP_MD_CTX, decltype(c.md_ctx_free)> md(c.md_ctx_new(), c.md_ctx_free);
  if (!md || c.digest_verify_init(md.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
  return c.digest_verify(md.get(), signature.data(), signature.size(), message.data(), message.size()) == 1;
}

}  // namespace marvokel::crypto
