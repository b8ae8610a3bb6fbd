#include "common/crypto/Sha512.h"

#include <stdexcept>

#include "common/crypto/LibCrypto.h"

namespace marvokel::crypto {

struct Sha512Hasher::Context {
  const LibCrypto& c = libcrypto();
  EVP_MD_CTX* md = c.md_ctx_new();
  ~Context() { c.md_ctx_free(md); }
};

Sha512Hasher::Sha512Hasher() : context_(std::make_unique<Context>()) {
  if (context_->md == nullptr || context_->c.digest_init(context_->md, context_->c.sha512(), nullptr) != 1)
    throw std::runtime_error("SHA-512 is not available");
}

Sha512Hasher::~Sha512Hasher() = default;

void Sha512Hasher::update(std::span<const std::uint8_t> data) {
  if (!data.empty() && context_->c.digest_update(context_->md, data.data(), data.size()) != 1)
    throw std::runtime_error("SHA-512 failed");
}

Sha512 Sha512Hasher::finish() {
  Sha512 out{};
  unsigned int length = 0;
  if (context_->c.digest_final(context_->md, out.data(), &length) != 1 || length != out.size())
    throw std::runtime_error("SHA-512 failed");
  return out;
}

}  // namespace marvokel::crypto
