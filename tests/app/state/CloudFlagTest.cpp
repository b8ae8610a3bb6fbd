#include "app/state/CloudFlag.h"

#include <gtest/gtest.h>

#include "app/config/SettingsConfig.h"
#include "app/config/SettingsHandle.h"
#include "app/config/SettingsStore.h"
#include "app/config/SettingsWriter.h"
#include "app/state/AppContext.h"
#include "support/ScopedEnv.h"
#include "support/TempTree.h"

namespace marvokel::state {
namespace {

config::CloudConfig s3(bool enabled, std::string region, std::string secret) {
  config::CloudConfig cloud;
  cloud.enabled = enabled;
  cloud.active_provider = "s3";
  cloud.s3.endpoint = "https://s3.example.test";
  cloud.s3.region = std::move(region);
  cloud.s3.bucket = "bucket";
  cloud.s3.access_key_id = "key";
  cloud.s3.secret_access_key = std::move(secret);
  return cloud;
}

config::CloudConfig rest(std::string url, bool plain_text, std::string url_path) {
  config::CloudConfig cloud;
  cloud.enabled = true;
  cloud.active_provider = "rest";
  cloud.rest.url = std::move(url);
  cloud.rest.response_is_plain_text = plain_text;
  cloud.rest.response_url_path = std::move(url_path);
  return cloud;
}

TEST(CloudFlag, TurningOnNeedsAvailableCloudUploadTurningOffAlwaysWorks) {
  test::TempTree tree;
  test::ScopedEnv dir("MARVOKEL_CONFIG_DIR", tree.root().string());
  AppContext context;
  auto loaded = config::SettingsConfig::load(config::WriterOptions{.quiet_period = std::chrono::minutes(10), .save = {}});
  ASSERT_TRUE(loaded);
  auto settings = std::make_shared<config::SettingsHandle>(std::move(*loaded));
  context.app_state = AppState{nullptr, settings};

  const struct {
    const char* name;
    config::CloudConfig cloud;
    bool takes_on;
  } cases[] = {
      {"disabled", s3(false, "eu", "secret"), false},
      {"s3 complete without region", s3(true, "", "secret"), true},
      {"s3 without secret", s3(true, "eu", ""), false},
      {"rest with plain text answer", rest("https://up.example.test", true, ""), true},
      {"rest with url path", rest("https://up.example.test", false, "data.url"), true},
      {"rest without answer rule", rest("https://up.example.test", false, ""), false},
      {"rest without url", rest("", true, ""), false},
  };
  for (const auto& c : cases) {
    settings->store()->update([&](config::SettingsConfig& config) { config.cloud = c.cloud; });
    bool flag = false;
    int redraws = 0;
    EXPECT_EQ(set_cloud_flag(flag, true, context, [&] { ++redraws; }), c.takes_on) << c.name;
    EXPECT_EQ(flag, c.takes_on) << c.name;
    EXPECT_EQ(redraws, c.takes_on ? 1 : 0) << c.name;

    flag = true;
    EXPECT_TRUE(set_cloud_flag(flag, false, context, [&] { ++redraws; })) << c.name;
    EXPECT_FALSE(flag) << c.name;
  }
}

TEST(CloudFlag, WithoutSettingsTheFlagStaysOff) {
  AppContext context;
  bool flag = false;
  EXPECT_FALSE(set_cloud_flag(flag, true, context, {}));
  EXPECT_FALSE(flag);
}

}  // namespace
}  // namespace marvokel::state
