#include "common/crypto/Sha512.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace marvokel::crypto {

struct Sha512Hasher::Context {
  EVP_MD_CTX* md = EVP_MD_CTX_new();
  ~Context() { EVP_MD_CTX_free(md); }
};

Sha512Hasher::Sha512Hasher() : context_(std::make_unique<Context>()) {
  if (context_->md == nullptr || EVP_DigestInit_ex(context_->md, EVP_sha512(), nullptr) != 1)
    throw std::runtime_error("SHA-512 is not available");
}

Sha512Hasher::~Sha512Hasher() = default;

void Sha512Hasher::update(std::span<const std::uint8_t> data) {
  if (!data.empty() && EVP_DigestUpdate(context_->md, data.data(), data.size()) != 1)
    throw std::runtime_error("SHA-512 failed");
}

Sha512 Sha512Hasher::finish() {
  Sha512 out{};
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(context_->md, out.data(), &length) != 1 || length != out.size())
    throw std::runtime_error("SHA-512 failed");
  return out;
}

}  // namespace marvokel::crypto
