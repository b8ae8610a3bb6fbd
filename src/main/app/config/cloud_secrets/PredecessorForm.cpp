#include "app/config/cloud_secrets/PredecessorForm.h"

#include <array>

#include "app/config/cloud_secrets/MasterKey.h"
#include "common/crypto/AesCbc.h"
#include "common/crypto/Digest.h"
#include "common/encoding/Base64.h"
#include "common/text/Utf8.h"

namespace marvokel::config::cloud_secrets {
namespace {

constexpr std::size_t kKeySize = 16;

std::array<std::uint8_t, crypto::kAesBlockSize> fixed_iv() {
  std::array<std::uint8_t, crypto::kAesBlockSize> iv{};
  iv.fill('*');
  return iv;
}

}  // namespace

std::optional<std::string> decrypt_predecessor(std::span<const std::uint8_t> password,
                                               std::span<const std::uint8_t> blob) {
  const auto marker = crypto::bytes_of(kPredecessorMarker);
  if (blob.size() <= marker.size() || !std::equal(marker.begin(), marker.end(), blob.begin())) return std::nullopt;
  auto key = crypto::pbkdf2_hmac_sha1(password, crypto::bytes_of(kPredecessorSalt), kPredecessorIterations, kKeySize);
  if (!key) return std::nullopt;
  auto plain = crypto::aes_cbc_decrypt(*key, fixed_iv(), blob.subspan(marker.size()));
  if (!plain) return std::nullopt;
  std::string text = crypto::text_of(*plain);
  if (text::sanitize_utf8(text) != text) return std::nullopt;
  return text;
}

std::optional<std::string> reveal_predecessor(std::string_view stored, const MasterKeySource& source) {
  if (source.kind != MasterKeySource::Kind::Keychain || !source.keychain || !stored.starts_with(kPredecessorPrefix))
    return std::nullopt;
  auto blob = encoding::base64_decode(stored.substr(kPredecessorPrefix.size()));
  if (!blob) return std::nullopt;
  auto password = read_keychain_item(*source.keychain, kPredecessorService, kPredecessorAccount);
  if (!password || !*password) return std::nullopt;
  return decrypt_predecessor(**password, *blob);
}

}  // namespace marvokel::config::cloud_secrets
