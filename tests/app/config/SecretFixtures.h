#pragma once

#include <string>
#include <string_view>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/config/cloud_secrets/MasterKeySource.h"
#include "support/CommandOutput.h"

// Protected texts made by outside tools, and the outside reference that opens
// the current form.
namespace marvokel::config::test {

inline std::string hex(std::span<const std::uint8_t> bytes) {
  std::string out;
  for (auto b : bytes) out += fmt::format("{:02x}", b);
  return out;
}

inline MasterKey master_key_of(std::uint8_t seed) {
  MasterKey key{};
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(seed + 7 * i);
  return key;
}

// What the reference prints for a current-form text: "<blob length> <plain hex>".
inline marvokel::test::CommandResult reference_open(const MasterKey& key, const std::string& stored) {
  return marvokel::test::command_output(fmt::format("python3 '{}/config/cloud_secret_reference.py' open {} '{}'",
                                                    MARVOKEL_FIXTURES_DIR, hex(key), stored));
}

inline std::string reference_seal(const MasterKey& key, std::string_view plain) {
  auto result = marvokel::test::command_output(
      fmt::format("python3 '{}/config/cloud_secret_reference.py' seal {} {}", MARVOKEL_FIXTURES_DIR, hex(key),
                  hex({reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size()})));
  EXPECT_EQ(result.status, 0);
  if (!result.out.empty() && result.out.back() == '\n') result.out.pop_back();
  return result.out;
}

// The predecessor's protected form of `plain`, made with the openssl command:
// PBKDF2-HMAC-SHA1 of the password with salt "pebblerun" and 1003 rounds, and
// AES-128-CBC with the fixed IV of sixteen "*".
inline std::string predecessor_text(std::string_view password, std::string_view plain) {
  auto key = marvokel::test::command_output(fmt::format(
      "openssl kdf -keylen 16 -kdfopt digest:SHA1 -kdfopt pass:'{}' -kdfopt salt:pebblerun -kdfopt iter:1003 "
      "PBKDF2 | tr -d ':\\n'",
      password));
  EXPECT_EQ(key.status, 0);
  EXPECT_EQ(key.out.size(), 32u) << key.out;
  auto text = marvokel::test::command_output(
      fmt::format("(printf v10; printf '%s' '{}' | openssl enc -aes-128-cbc -K {} -iv {}) | base64 -w0", plain,
                  key.out, "2a2a2a2a2a2a2a2a2a2a2a2a2a2a2a2a"));
  EXPECT_EQ(text.status, 0);
  return "marvokel-safe-storage:v1:" + text.out;
}

}  // namespace marvokel::config::test
