#pragma once

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <expected>
#include <string>

#include "common/os/SharedLibrary.h"

namespace marvokel::crypto {

// The libcrypto functions the programs use, opened at the first digest,
// cipher or random draw rather than linked: loading libcrypto costs every
// start some milliseconds, and most starts use none of it.
struct LibCrypto {
  os::SharedLibrary library;
  decltype(&::SHA256) sha256 = nullptr;
  decltype(&::HMAC) hmac = nullptr;
  decltype(&::CRYPTO_memcmp) memcmp = nullptr;
  decltype(&::PKCS5_PBKDF2_HMAC_SHA1) pbkdf2_hmac_sha1 = nullptr;
  decltype(&::RAND_bytes) rand_bytes = nullptr;
  decltype(&::EVP_md5) md5 = nullptr;
  decltype(&::EVP_sha1) sha1 = nullptr;
  decltype(&::EVP_sha256) evp_sha256 = nullptr;
  decltype(&::EVP_sha512) sha512 = nullptr;
  decltype(&::EVP_Digest) digest = nullptr;
  decltype(&::EVP_MD_CTX_new) md_ctx_new = nullptr;
  decltype(&::EVP_MD_CTX_free) md_ctx_free = nullptr;
  decltype(&::EVP_DigestInit_ex) digest_init = nullptr;
  decltype(&::EVP_DigestUpdate) digest_update = nullptr;
  decltype(&::EVP_DigestFinal_ex) digest_final = nullptr;
  decltype(&::EVP_aes_128_cbc) aes_128_cbc = nullptr;
  decltype(&::EVP_aes_256_cbc) aes_256_cbc = nullptr;
  decltype(&::EVP_CIPHER_CTX_new) cipher_ctx_new = nullptr;
  decltype(&::EVP_CIPHER_CTX_free) cipher_ctx_free = nullptr;
  decltype(&::EVP_CipherInit_ex) cipher_init = nullptr;
  decltype(&::EVP_CipherUpdate) cipher_update = nullptr;
  decltype(&::EVP_CipherFinal_ex) cipher_final = nullptr;
  decltype(&::EVP_PKEY_new_raw_public_key) pkey_new_raw_public_key = nullptr;
  decltype(&::EVP_PKEY_free) pkey_free = nullptr;
  decltype(&::EVP_DigestVerifyInit) digest_verify_init = nullptr;
  decltype(&::EVP_DigestVerify) digest_verify = nullptr;
};

// Loaded once, by whichever thread asks first; the error says why it could
// not be (the same answer on every later call).
const std::expected<LibCrypto, std::string>& loaded_libcrypto();

// The functions, or a std::runtime_error with that reason: for operations
// whose callers have no way to hear of a failure but an exception.
const LibCrypto& libcrypto();

}  // namespace marvokel::crypto
