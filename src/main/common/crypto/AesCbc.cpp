#include "common/crypto/AesCbc.h"

#include <openssl/evp.h>

#include <memory>

namespace marvokel::crypto {
namespace {

struct CipherContextFree {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

const EVP_CIPHER* cipher_for(std::size_t key_length) {
  switch (key_length) {
    case 16: return EVP_aes_128_cbc();
    case 32: return EVP_aes_256_cbc();
    default: return nullptr;
  }
}

std::optional<Bytes> run(bool encrypt, std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv,
                         std::span<const std::uint8_t> input) {
  const EVP_CIPHER* cipher = cipher_for(key.size());
  if (cipher == nullptr || iv.size() != kAesBlockSize) return std::nullopt;
  if (!encrypt && (input.empty() || input.size() % kAesBlockSize != 0)) return std::nullopt;
  CipherContext ctx(EVP_CIPHER_CTX_new());
  if (!ctx || EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key.data(), iv.data(), encrypt ? 1 : 0) != 1)
    return std::nullopt;
  Bytes out(input.size() + kAesBlockSize);
  int written = 0;
  int final_written = 0;
  if (EVP_CipherUpdate(ctx.get(), out.data(), &written, input.data(), static_cast<int>(input.size())) != 1 ||
      EVP_CipherFinal_ex(ctx.get(), out.data() + written, &final_written) != 1)
    return std::nullopt;
  out.resize(static_cast<std::size_t>(written + final_written));
  return out;
}

}  // namespace

std::optional<Bytes> aes_cbc_encrypt(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv,
                                     std::span<const std::uint8_t> plain) {
  return run(true, key, iv, plain);
}

std::optional<Bytes> aes_cbc_decrypt(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv,
                                     std::span<const std::uint8_t> cipher) {
  return run(false, key, iv, cipher);
}

}  // namespace marvokel::crypto
