#include <cstdio>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "common/crypto/AesCbc.h"
#include "common/crypto/Digest.h"
#include "common/crypto/Random.h"
#include "support/CommandOutput.h"
#include "support/TempTree.h"

namespace marvokel::crypto {
namespace {

std::string hex(std::span<const std::uint8_t> bytes) {
  std::string out;
  for (auto b : bytes) out += fmt::format("{:02x}", b);
  return out;
}

Bytes unhex(std::string_view text) {
  Bytes out;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16)));
  return out;
}

std::string run(const std::string& command) {
  auto result = test::command_output(command);
  EXPECT_EQ(result.status, 0) << command;
  return result.out;
}

TEST(Digest, PublishedVectors) {
  EXPECT_EQ(hex(sha256(bytes_of("abc"))), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(hex(sha256({})), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  // RFC 1321.
  EXPECT_EQ(hex(md5({})), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(hex(md5(bytes_of("message digest"))), "f96b697d7cb7938d525a2f31aaf161d0");
  // RFC 4231, test case 2.
  EXPECT_EQ(hex(hmac_sha256(bytes_of("Jefe"), bytes_of("what do ya want for nothing?"))),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
  // RFC 6070.
  struct Case {
    std::string_view password, salt;
    int iterations;
    std::size_t length;
    std::string_view expected;
  };
  const Case cases[] = {
      {"password", "salt", 1, 20, "0c60c80f961f0e71f3a9b524af6012062fe037a6"},
      {"password", "salt", 4096, 20, "4b007901b765489abead49d926f721d065a429c1"},
      {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 25,
       "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
  };
  for (const auto& c : cases) {
    auto key = pbkdf2_hmac_sha1(bytes_of(c.password), bytes_of(c.salt), c.iterations, c.length);
    ASSERT_TRUE(key);
    EXPECT_EQ(hex(*key), c.expected) << c.password << " " << c.iterations;
  }
}

TEST(Digest, ConstantTimeEqualComparesWholeSpans) {
  const Bytes a = unhex("00112233"), b = unhex("00112234"), prefix = unhex("001122");
  EXPECT_TRUE(constant_time_equal(a, a));
  EXPECT_FALSE(constant_time_equal(a, b));
  EXPECT_FALSE(constant_time_equal(a, prefix));
  EXPECT_TRUE(constant_time_equal({}, {}));
}

// The openssl command line is the outside reference for both key sizes and
// for every padding length.
TEST(AesCbc, MatchesTheOpensslCommandAndRoundTrips) {
  test::TempTree tmp;
  const Bytes iv = unhex("000102030405060708090a0b0c0d0e0f");
  for (std::string_view key_hex : {"2b7e151628aed2a6abf7158809cf4f3c",
                                   "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4"}) {
    const Bytes key = unhex(key_hex);
    for (std::size_t length : {0u, 1u, 15u, 16u, 17u, 40u}) {
      const std::string plain(length, 'x');
      auto cipher = aes_cbc_encrypt(key, iv, bytes_of(plain));
      ASSERT_TRUE(cipher);
      EXPECT_EQ(cipher->size(), (length / 16 + 1) * 16);
      const auto file = tmp / "plain";
      std::FILE* f = std::fopen(file.c_str(), "wb");
      std::fwrite(plain.data(), 1, plain.size(), f);
      std::fclose(f);
      const std::string reference =
          run(fmt::format("openssl enc -aes-{}-cbc -K {} -iv {} -in '{}' | od -An -v -tx1 | tr -d ' \\n'",
                          key.size() * 8, key_hex, hex(iv), file.string()));
      EXPECT_EQ(hex(*cipher), reference) << key.size() << " " << length;
      auto back = aes_cbc_decrypt(key, iv, *cipher);
      ASSERT_TRUE(back);
      EXPECT_EQ(text_of(*back), plain);
    }
  }
}

TEST(AesCbc, RefusesWrongSizesAndPadding) {
  const Bytes key(32, 7), iv(16, 1);
  auto cipher = aes_cbc_encrypt(key, iv, bytes_of("secret"));
  ASSERT_TRUE(cipher);
  EXPECT_FALSE(aes_cbc_encrypt(Bytes(24, 7), iv, bytes_of("x")));  // AES-192 is not offered
  EXPECT_FALSE(aes_cbc_encrypt(key, Bytes(15, 1), bytes_of("x")));
  EXPECT_FALSE(aes_cbc_decrypt(key, iv, {}));
  EXPECT_FALSE(aes_cbc_decrypt(key, iv, std::span(*cipher).first(15)));
  // Under a wrong key the last block decrypts to noise: its padding fails
  // (the chance of noise ending in valid padding is negligible for one try
  // with a fixed key; this pair is known to fail).
  EXPECT_FALSE(aes_cbc_decrypt(Bytes(32, 8), iv, *cipher));
}

TEST(Random, DrawsFreshBytes) {
  auto a = random_bytes(32), b = random_bytes(32);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->size(), 32u);
  EXPECT_NE(*a, *b);
  EXPECT_EQ(random_bytes(0)->size(), 0u);
}

}  // namespace
}  // namespace marvokel::crypto
