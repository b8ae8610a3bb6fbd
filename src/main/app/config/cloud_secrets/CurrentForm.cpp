#include "app/config/cloud_secrets/CurrentForm.h"

#include "common/crypto/AesCbc.h"
#include "common/crypto/Digest.h"
#include "common/crypto/Random.h"
#include "common/encoding/Base64.h"
#include "common/text/Utf8.h"

namespace marvokel::config::cloud_secrets {
namespace {

std::array<std::uint8_t, 32> labelled_hash(std::string_view label, const MasterKey& master_key) {
  crypto::Bytes input(label.begin(), label.end());
  input.insert(input.end(), master_key.begin(), master_key.end());
  return crypto::sha256(input);
}

}  // namespace

DerivedKeys derive_keys(const MasterKey& master_key) {
  return {labelled_hash(kEncryptionLabel, master_key), labelled_hash(kMacLabel, master_key)};
}

std::optional<std::string> encrypt(const MasterKey& master_key, std::string_view plain) {
  auto iv = crypto::random_bytes(kIvSize);
  if (!iv) return std::nullopt;
  const DerivedKeys keys = derive_keys(master_key);
  auto cipher = crypto::aes_cbc_encrypt(keys.encryption, *iv, crypto::bytes_of(plain));
  if (!cipher) return std::nullopt;

  crypto::Bytes blob{kBlobVersion};
  blob.insert(blob.end(), iv->begin(), iv->end());
  blob.insert(blob.end(), cipher->begin(), cipher->end());
  const auto tag = crypto::hmac_sha256(keys.mac, blob);
  blob.insert(blob.end(), tag.begin(), tag.end());
  return std::string(kCurrentPrefix) + encoding::base64_encode(blob);
}

std::optional<std::string> decrypt(const MasterKey& master_key, std::span<const std::uint8_t> blob) {
  if (blob.size() < kMinBlobSize || blob[0] != kBlobVersion) return std::nullopt;
  const DerivedKeys keys = derive_keys(master_key);
  const auto body = blob.first(blob.size() - kTagSize);
  const auto tag = crypto::hmac_sha256(keys.mac, body);
  if (!crypto::constant_time_equal(tag, blob.last(kTagSize))) return std::nullopt;
  auto plain = crypto::aes_cbc_decrypt(keys.encryption, body.subspan(1, kIvSize), body.subspan(1 + kIvSize));
  if (!plain) return std::nullopt;
  std::string text = crypto::text_of(*plain);
  if (text::sanitize_utf8(text) != text) return std::nullopt;
  return text;
}

}  // namespace marvokel::config::cloud_secrets
