#include <chrono>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/cloud/sigv4/SigV4.h"
#include "common/json/Json.h"
#include "support/DaemonProcess.h"

namespace marvokel::sigv4 {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

// The example credentials of the AWS Signature Version 4 documentation.
constexpr const char* kAccessKey = "AKIAIOSFODNN7EXAMPLE";
constexpr const char* kSecret = "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY";

std::string header_value(const std::vector<Header>& headers, std::string_view name) {
  for (const auto& [n, v] : headers)
    if (n == name) return v;
  ADD_FAILURE() << "no header " << name;
  return {};
}

// The two header-signed S3 examples AWS publishes (GET Object with a Range
// header, PUT Object with a storage class), signed here with the same inputs.
TEST(SigV4, MatchesThePublishedS3Examples) {
  const auto get = sign_request({
      .method = "GET",
      .host = "examplebucket.s3.amazonaws.com",
      .canonical_path = "/test.txt",
      .region = "us-east-1",
      .access_key_id = kAccessKey,
      .secret_access_key = kSecret,
      .payload_hash = std::string(kEmptyPayloadHash),
      .amz_date = "20130524T000000Z",
      .extra_headers = {{"Range", "bytes=0-9"}},
  });
  EXPECT_EQ(header_value(get, "authorization"),
            "AWS4-HMAC-SHA256 Credential=AKIAIOSFODNN7EXAMPLE/20130524/us-east-1/s3/aws4_request, "
            "SignedHeaders=host;range;x-amz-content-sha256;x-amz-date, "
            "Signature=f0e8bdb87c964420e857bd35b5d6ed310bd44f0170aba48dd91039c6036bdb41");

  const auto put = sign_request({
      .method = "PUT",
      .host = "examplebucket.s3.amazonaws.com",
      .canonical_path = "/test%24file.text",
      .region = "us-east-1",
      .access_key_id = kAccessKey,
      .secret_access_key = kSecret,
      .payload_hash = "44ce7dd67c959e0d3524ffac1771dfbba87d2b6b4b4e99e42034a8b803f8b072",
      .amz_date = "20130524T000000Z",
      .extra_headers = {{"x-amz-storage-class", "REDUCED_REDUNDANCY"}, {"Date", "Fri, 24 May 2013 00:00:00 GMT"}},
  });
  EXPECT_EQ(header_value(put, "authorization"),
            "AWS4-HMAC-SHA256 Credential=AKIAIOSFODNN7EXAMPLE/20130524/us-east-1/s3/aws4_request, "
            "SignedHeaders=date;host;x-amz-content-sha256;x-amz-date;x-amz-storage-class, "
            "Signature=98ad721746da40c64f1a55b78f14c238d841ea1380cd77a1b5971af0ece108bd");
}

// An upload's headers: lower-case names in byte order, authorization last,
// values as given (trimmed only inside the signature).
TEST(SigV4, ReturnsTheSortedSignedHeadersThenAuthorization) {
  const auto headers = sign_request({
      .method = "PUT",
      .host = "s3.example.com",
      .canonical_path = "/bucket/a%20b.png",
      .region = "",
      .access_key_id = "AK",
      .secret_access_key = "SK",
      .payload_hash = std::string(kUnsignedPayload),
      .amz_date = "20240102T030405Z",
      .extra_headers = {{"Content-Type", " image/png "}, {"X-Amz-ACL", "public-read"}},
  });
  // Expected signature computed independently (Python hmac/hashlib) from the
  // canonical request with the values trimmed and the region "auto".
  EXPECT_THAT(headers,
              ElementsAre(Pair("content-type", " image/png "), Pair("host", "s3.example.com"),
                          Pair("x-amz-acl", "public-read"), Pair("x-amz-content-sha256", "UNSIGNED-PAYLOAD"),
                          Pair("x-amz-date", "20240102T030405Z"),
                          Pair("authorization",
                               "AWS4-HMAC-SHA256 Credential=AK/20240102/auto/s3/aws4_request, "
                               "SignedHeaders=content-type;host;x-amz-acl;x-amz-content-sha256;x-amz-date, "
                               "Signature=697bfa26e9dd856d9db0b439b17c3343323934be9986f6da3d584b9b77bbd95a")));
}

// A name given twice keeps its first value, also against the fixed headers.
TEST(SigV4, KeepsTheFirstEntryOfARepeatedName) {
  const auto headers = sign_request({
      .method = "HEAD",
      .host = "h",
      .canonical_path = "/b",
      .region = "r",
      .access_key_id = "AK",
      .secret_access_key = "SK",
      .payload_hash = std::string(kEmptyPayloadHash),
      .amz_date = "20240102T030405Z",
      .extra_headers = {{"X-Custom", "one"}, {"x-custom", "two"}, {"Host", "other"}},
  });
  EXPECT_EQ(header_value(headers, "x-custom"), "one");
  EXPECT_EQ(header_value(headers, "host"), "h");
  EXPECT_EQ(headers.size(), 5u);  // host, x-amz-content-sha256, x-amz-date, x-custom, authorization
  EXPECT_THAT(header_value(headers, "authorization"), ::testing::HasSubstr("SignedHeaders=host;x-amz-content-sha256;x-amz-date;x-custom,"));
}

// botocore's S3 signer as the outside reference, on requests shaped like
// ours: uploads, the bucket check, encoded keys, ports in the host.
TEST(SigV4, AgreesWithBotocore) {
  const SigningInput inputs[] = {
      {.method = "PUT",
       .host = "s3.eu.example.com:9000",
       .canonical_path = "/bucket/shots/My%20shot%20%281%29.png",
       .region = "eu-central-1",
       .access_key_id = "AKIDEXAMPLE",
       .secret_access_key = "wJalr/K7MDENG+bPxRfi",
       .payload_hash = std::string(kUnsignedPayload),
       .amz_date = "20251231T235959Z",
       .extra_headers = {{"content-type", "image/png"}, {"x-amz-acl", "public-read"}}},
      {.method = "HEAD",
       .host = "account.r2.cloudflarestorage.com",
       .canonical_path = "/my-bucket",
       .region = "auto",
       .access_key_id = "0123456789abcdef",
       .secret_access_key = "s3cr3t",
       .payload_hash = std::string(kEmptyPayloadHash),
       .amz_date = "20240229T120000Z",
       .extra_headers = {}},
      {.method = "PUT",
       .host = "127.0.0.1:4566",
       .canonical_path = "/b/%C3%A9t%C3%A9%20%E2%9C%93.jpg",
       .region = "us-west-2",
       .access_key_id = "AK",
       .secret_access_key = "\xc3\xa9-non-ascii-secret",
       .payload_hash = std::string(kUnsignedPayload),
       .amz_date = "20200101T000000Z",
       .extra_headers = {{"Content-Type", "video/quicktime"}, {"X-Amz-Acl", "public-read"}}},
  };
  for (const auto& in : inputs) {
    json::Json given = {{"method", in.method},           {"host", in.host},
                       {"path", in.canonical_path},     {"region", in.region},
                       {"access_key", in.access_key_id}, {"secret_key", in.secret_access_key},
                       {"payload_hash", in.payload_hash}, {"amz_date", in.amz_date},
                       {"headers", json::Json::array()}};
    for (const auto& [name, value] : in.extra_headers) given["headers"].push_back({name, value});
    test::DaemonProcess botocore(
        {"/usr/bin/python3", std::string(MARVOKEL_FIXTURES_DIR) + "/cloud/botocore_sign.py", given.dump()});
    const auto expected = botocore.readLine();
    ASSERT_TRUE(expected.has_value()) << "botocore gave no answer: " << botocore.stderrText();
    EXPECT_EQ(header_value(sign_request(in), "authorization"), *expected) << given.dump();
  }
}

TEST(SigV4, HmacAcceptsKeysOfAnyLength) {
  // RFC 4231, test cases 2 (short key) and 6 (key longer than a block).
  EXPECT_EQ(hex_lower(hmac_sha256(crypto::bytes_of("Jefe"), crypto::bytes_of("what do ya want for nothing?"))),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
  const std::string long_key(131, '\xaa');
  EXPECT_EQ(hex_lower(hmac_sha256(crypto::bytes_of(long_key),
                                  crypto::bytes_of("Test Using Larger Than Block-Size Key - Hash Key First"))),
            "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54");
}

TEST(SigV4, FormatsTheAmzDateInUtc) {
  using namespace std::chrono;
  EXPECT_EQ(amz_date(system_clock::time_point(seconds(0))), "19700101T000000Z");
  EXPECT_EQ(amz_date(sys_days(year(2024) / 2 / 29) + hours(23) + minutes(59) + seconds(58) + milliseconds(999)),
            "20240229T235958Z");
}

}  // namespace
}  // namespace marvokel::sigv4
