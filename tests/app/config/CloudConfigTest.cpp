#include <gtest/gtest.h>

#include "app/config/CloudConfig.h"
#include "app/config/SettingsTestSupport.h"

namespace marvokel::config {
namespace {

CloudConfig s3_ready() {
  CloudConfig c;
  c.enabled = true;
  c.s3 = {"s3.example.com", "", "bucket", "AKID", "secret", "", ""};
  return c;
}

CloudConfig rest(std::string url, bool plain_text, std::string path) {
  CloudConfig c;
  c.enabled = true;
  c.active_provider = "rest";
  c.rest.url = std::move(url);
  c.rest.response_is_plain_text = plain_text;
  c.rest.response_url_path = std::move(path);
  return c;
}

TEST(CloudConfig, ActiveProviderConfiguredAndUploadAvailable) {
  auto without = [](auto change) {
    CloudConfig c = s3_ready();
    change(c);
    return c;
  };
  struct Case {
    const char* name;
    CloudConfig config;
    bool configured;
  };
  const Case cases[] = {
      {"defaults", CloudConfig{}, false},
      {"s3 complete, no region", s3_ready(), true},
      {"s3 without endpoint", without([](CloudConfig& c) { c.s3.endpoint.clear(); }), false},
      {"s3 without bucket", without([](CloudConfig& c) { c.s3.bucket.clear(); }), false},
      {"s3 without access key id", without([](CloudConfig& c) { c.s3.access_key_id.clear(); }), false},
      {"s3 without secret", without([](CloudConfig& c) { c.s3.secret_access_key.clear(); }), false},
      {"unknown provider text counts as s3", without([](CloudConfig& c) { c.active_provider = "ftp"; }), true},
      {"provider text is case-sensitive", without([](CloudConfig& c) { c.active_provider = "REST"; }), true},
      {"rest, url, neither plain text nor path", rest("https://up.example", false, ""), false},
      {"rest, url and path", rest("https://up.example", false, "files[0].url"), true},
      {"rest, url and plain text", rest("https://up.example", true, ""), true},
      {"rest, plain text without url", rest("", true, "x"), false},
      {"rest ignores s3", [] {
         CloudConfig c = s3_ready();
         c.active_provider = "rest";
         return c;
       }(), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.config.is_active_provider_configured(), c.configured) << c.name;
    EXPECT_EQ(c.config.upload_available(), c.configured && c.config.enabled) << c.name;
    CloudConfig off = c.config;
    off.enabled = false;
    EXPECT_FALSE(off.upload_available()) << c.name;
  }
}

TEST(CloudConfig, SectionReadsDefaultsAndKeepsHeaderOrder) {
  const SettingsConfig missing = test::read_ok("{}");
  EXPECT_EQ(missing.cloud, CloudConfig{});
  EXPECT_EQ(missing.cloud.active_provider, "s3");
  EXPECT_EQ(missing.cloud.rest.file_field_name, "file");
  EXPECT_FALSE(missing.cloud.upload_available());

  const SettingsConfig read = test::read_ok(
      R"({"cloud": {"enabled": true, "rest": {"headers": [{"key": "Z"}, {"value": "v", "key": "A", "extra": 1},
          {"key": "M", "value": "m"}], "responseIsPlainText": true}}})");
  const auto& headers = read.cloud.rest.headers;
  ASSERT_EQ(headers.size(), 3u);
  EXPECT_EQ(headers[0], (RestHeader{"Z", ""}));
  EXPECT_EQ(headers[1], (RestHeader{"A", "v"}));
  EXPECT_EQ(headers[2], (RestHeader{"M", "m"}));
  EXPECT_EQ(read.cloud.rest.file_field_name, "file");
  EXPECT_EQ(read.cloud.s3, S3ProviderConfig{});
  // Written back in the same order, every key present.
  const SettingsConfig again = test::read_ok(SettingsConfig::serialize(read));
  EXPECT_EQ(again.cloud, read.cloud);
  const std::string text = SettingsConfig::serialize(read);
  EXPECT_LT(text.find("\"Z\""), text.find("\"A\""));
  EXPECT_LT(text.find("\"A\""), text.find("\"M\""));
}

}  // namespace
}  // namespace marvokel::config
