#include "common/crypto/LibCrypto.h"

#include <stdexcept>
#include <utility>

namespace marvokel::crypto {
namespace {

constexpr const char* kSoname = "libcrypto.so.3";

std::expected<LibCrypto, std::string> load() {
  auto library = os::SharedLibrary::open(kSoname);
  if (!library) return std::unexpected(library.error());
  LibCrypto api{.library = std::move(*library)};
  const auto& l = api.library;
  const bool bound =
      l.bind(api.sha256, "SHA256") && l.bind(api.hmac, "HMAC") && l.bind(api.memcmp, "CRYPTO_memcmp") &&
      l.bind(api.pbkdf2_hmac_sha1, "PKCS5_PBKDF2_HMAC_SHA1") && l.bind(api.rand_bytes, "RAND_bytes") &&
      l.bind(api.md5, "EVP_md5") && l.bind(api.sha1, "EVP_sha1") && l.bind(api.evp_sha256, "EVP_sha256") &&
      l.bind(api.sha512, "EVP_sha512") && l.bind(api.digest, "EVP_Digest") &&
      l.bind(api.md_ctx_new, "EVP_MD_CTX_new") && l.bind(api.md_ctx_free, "EVP_MD_CTX_free") &&
      l.bind(api.digest_init, "EVP_DigestInit_ex") && l.bind(api.digest_update, "EVP_DigestUpdate") &&
      l.bind(api.digest_final, "EVP_DigestFinal_ex") && l.bind(api.aes_128_cbc, "EVP_aes_128_cbc") &&
      l.bind(api.aes_256_cbc, "EVP_aes_256_cbc") && l.bind(api.cipher_ctx_new, "EVP_CIPHER_CTX_new") &&
      l.bind(api.cipher_ctx_free, "EVP_CIPHER_CTX_free") && l.bind(api.cipher_init, "EVP_CipherInit_ex") &&
      l.bind(api.cipher_update, "EVP_CipherUpdate") && l.bind(api.cipher_final, "EVP_CipherFinal_ex") &&
      l.bind(api.pkey_new_raw_public_key, "EVP_PKEY_new_raw_public_key") && l.bind(api.pkey_free, "EVP_PKEY_free") &&
      l.bind(api.digest_verify_init, "EVP_DigestVerifyInit") && l.bind(api.digest_verify, "EVP_DigestVerify");
  if (!bound) return std::unexpected(std::string(kSoname) + " lacks a function the program needs");
  return api;
}

}  // namespace

const std::expected<LibCrypto, std::string>& loaded_libcrypto() {
  static const std::expected<LibCrypto, std::string> api = load();
  return api;
}

const LibCrypto& libcrypto() {
  const auto& api = loaded_libcrypto();
  if (!api) throw std::runtime_error(api.error());
  return *api;
}

}  // namespace marvokel::crypto
