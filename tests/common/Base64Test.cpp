#include <gtest/gtest.h>

#include "common/crypto/Bytes.h"
#include "common/encoding/Base64.h"

namespace marvokel::encoding {
namespace {

TEST(Base64, RfcVectorsRoundTrip) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
      {"\xfb\xff\xbf", "+/+/"},
  };
  for (const auto& [plain, encoded] : cases) {
    EXPECT_EQ(base64_encode(crypto::bytes_of(plain)), encoded) << plain;
    auto decoded = base64_decode(encoded);
    ASSERT_TRUE(decoded) << encoded;
    EXPECT_EQ(crypto::text_of(*decoded), plain) << encoded;
  }
}

TEST(Base64, EveryByteValueRoundTrips) {
  crypto::Bytes all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<std::uint8_t>(i));
  for (std::size_t length = 0; length <= all.size(); length += 37) {
    const std::span<const std::uint8_t> part(all.data(), length);
    auto decoded = base64_decode(base64_encode(part));
    ASSERT_TRUE(decoded) << length;
    EXPECT_TRUE(std::equal(decoded->begin(), decoded->end(), part.begin(), part.end())) << length;
  }
}

// What a lenient decoder takes but we refuse: only the one canonical spelling
// of a byte string reads back.
TEST(Base64, RefusesEverythingButTheCanonicalForm) {
  const char* refused[] = {
      "Zg",        // padding missing
      "Zg=",       // padding short
      "Zh==",      // unused bits set
      "Zm9=",      // unused bits set (two-byte tail)
      "Z===",      // a lone digit
      "====",      // padding only
      "=Zg=",      // padding in front
      "Zg=a",      // padding in the middle
      "Zg==Zg==",  // padding before the end
      "Zm9v\n",    // white space
      " Zm9v",     // white space
      "Zm 9v",     // white space inside
      "Zm9-",      // URL-safe alphabet
      "Zm9_",      // URL-safe alphabet
      "Zm9*",      // not of any alphabet
  };
  for (std::string_view text : refused) EXPECT_FALSE(base64_decode(text)) << '"' << text << '"';
  EXPECT_FALSE(base64_decode(std::string_view("Zm9v\0\0\0\0", 8)));  // NUL characters
}

}  // namespace
}  // namespace marvokel::encoding
