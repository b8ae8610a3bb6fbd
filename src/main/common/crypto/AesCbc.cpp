#include "common/crypto/AesCbc.h"

#include <memory>

#include "common/crypto/LibCrypto.h"

namespace marvokel::crypto {
namespace {

struct CipherContextFree {
  void operator()(EVP_CIPHER_CTX* ctx) const { libcrypto().cipher_ctx_free(ctx); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

const EVP_CIPHER* cipher_for(const LibCrypto& c, std::size_t key_length) {
  switch (key_length) {
    case 16: return c.aes_128_cbc();
    case 32: return c.aes_256_cbc();
    default: return nullptr;
  }
}

std::optional<Bytes> run(bool encrypt, std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv,
                         std::span<const std::uint8_t> input) {
  const auto& loaded = loaded_libcrypto();
  if (!loaded) return std::nullopt;
  const LibCrypto& c = *loaded;
  const EVP_CIPHER* cipher = cipher_for(c, key.size());
  if (cipher == nullptr || iv.size() != kAesBlockSize) return std::nullopt;
  if (!encrypt && (input.empty() || input.size() % kAesBlockSize != 0)) return std::nullopt;
  CipherContext ctx(c.cipher_ctx_new());
  if (!ctx || c.cipher_init(ctx.get(), cipher, nullptr, key.data(), iv.data(), encrypt ? 1 : 0) != 1)
    return std::nullopt;
  Bytes out(input.size() + kAesBlockSize);
  int written = 0;
  int final_written = 0;
  if (c.cipher_update(ctx.get(), out.data(), &written, input.data(), static_cast<int>(input.size())) != 1 ||
      c.cipher_final(ctx.get(), out.data() + written, &final_written) != 1)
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
