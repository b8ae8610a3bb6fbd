#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <utility>
#include <vector>
#include <regex>

#include <gtest/gtest.h>

#include "app/config/ConfigDir.h"
#include "app/config/SettingsConfig.h"
#include "app/config/SettingsHandle.h"
#include "app/config/SettingsNotices.h"
#include "app/config/SettingsStore.h"
#include "app/config/SettingsTestSupport.h"
#include "app/config/cloud_secrets/CloudSecrets.h"
#include "common/files/FileIo.h"
#include "support/LoggedErrors.h"
#include "support/ScopedEnv.h"
#include "support/TempTree.h"

namespace marvokel::config {
namespace {

namespace fs = std::filesystem;
using marvokel::test::ScopedEnv;
using marvokel::test::read_or_fail;
using marvokel::test::TempTree;

std::vector<fs::path> corrupt_copies(const fs::path& dir) {
  static const std::regex name(R"(config\.corrupt-[0-9]+\.json)");
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(dir))
    if (std::regex_match(entry.path().filename().string(), name)) found.push_back(entry.path());
  return found;
}

class SettingsFile : public ::testing::Test {
 protected:
  TempTree tmp;
  fs::path dir = tmp.root() / "cfg";
  ScopedEnv config_dir_env{"MARVOKEL_CONFIG_DIR", dir.string()};
  fs::path config = dir / "config.json";

  void write_config(std::string_view bytes) {
    fs::create_directories(dir);
    ASSERT_TRUE(files::write_new_file(config, bytes));
  }
};

TEST_F(SettingsFile, FirstStartCreatesTheFolderAndWritesPrivateDefaults) {
  ScopedEnv nested{"MARVOKEL_CONFIG_DIR", (tmp.root() / "a" / "b").string()};
  const fs::path file = tmp.root() / "a" / "b" / "config.json";
  {
    auto handle = SettingsConfig::load();
    ASSERT_TRUE(handle) << handle.error();
    EXPECT_EQ(handle->config_path(), file);
    EXPECT_EQ(handle->store()->snapshot(), SettingsConfig::defaults());
    EXPECT_EQ(handle->store()->changes(), 0u);
    EXPECT_EQ(handle->store()->saved(), 0u);
  }
  EXPECT_EQ(read_or_fail(file), SettingsConfig::serialize(SettingsConfig::defaults()));
  EXPECT_EQ(marvokel::test::file_mode(file), 0600u);
  EXPECT_FALSE(fs::exists(tmp.root() / "a" / "b" / "config.json.tmp"));
  EXPECT_TRUE(test::python_reads(file.string()));
}

// Collects what the settings code tells the user while it lives.
struct Notices {
  Notices() {
    set_notice_sink([this](std::string_view title, std::string_view body) {
      std::lock_guard lock(mutex);
      told.emplace_back(std::string(title), std::string(body));
    });
  }
  ~Notices() { set_notice_sink(nullptr); }
  std::vector<std::pair<std::string, std::string>> all() {
    std::lock_guard lock(mutex);
    return told;
  }
  std::mutex mutex;
  std::vector<std::pair<std::string, std::string>> told;
};

// A file that does not read as a whole, one bad value or bad syntax, is
// rejected whole: copied aside byte for byte, one line on standard error,
// every setting at its default, the file itself left until the next save.
TEST_F(SettingsFile, AFileThatDoesNotReadIsCopiedAsideAndEverySettingTakesItsDefault) {
  marvokel::test::AllowLoggedErrors expected_errors;
  struct Case {
    const char* name;
    std::string bytes;
    const char* cause;  // what the line names after "failed to parse config: "
  };
  // Valid values beside the bad one: none of them survives.
  const std::string kept = R"({"onboarding": {"completed": true}, "storage": {"namingPattern": "mine {date}"}, )";
  const Case cases[] = {
      {"duplicate key", R"({"general": {"startOnLogin": false}, "general": {}})", "duplicate key"},
      {"cut short", R"({"general": {"startOnLogin": false)", "invalid JSON"},
      {"not an object", "[1, 2]", "settings"},
      {"empty file", "", "invalid JSON"},
      {"fractional display id", kept + R"("preview": {"displayId": 1.5, "corner": "topLeft"}})", "preview.displayId"},
      {"frameRate 60.0", kept + R"("recording": {"frameRate": 60.0}})", "recording.frameRate"},
      {"text for a switch", kept + R"("general": {"startOnLogin": false, "hideMenuBarIcon": "yes"}})",
       "general.hideMenuBarIcon"},
      {"section of the wrong type", kept + R"("editor": ["pen"]})", "editor"},
      {"null for a value", kept + R"("screenshot": {"showPreview": null}})", "screenshot.showPreview"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir);
    write_config(c.bytes);
    Notices notices;
    ::testing::internal::CaptureStderr();
    {
      auto handle = SettingsConfig::load();
      ASSERT_TRUE(handle) << handle.error();
      EXPECT_EQ(handle->store()->snapshot(), SettingsConfig::defaults());
    }
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(log.rfind("[settings] failed to parse config: ", 0), 0u) << log;
    EXPECT_NE(log.find(c.cause), std::string::npos) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;

    const auto copies = corrupt_copies(dir);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(read_or_fail(copies[0]), c.bytes);
    EXPECT_EQ(marvokel::test::file_mode(copies[0]), 0600u);
    // The damaged file stays as it was until the next save.
    EXPECT_EQ(read_or_fail(config), c.bytes);
    EXPECT_TRUE(notices.all().empty());
  }
}

// The settings file kept as a link (a dotfiles checkout): saving replaces the
// file the link names and the link stays.
TEST_F(SettingsFile, ASymlinkedConfigStaysALinkAcrossSaves) {
  fs::create_directories(dir);
  const fs::path real = tmp.root() / "dotfiles" / "marvokel.json";
  fs::create_directories(real.parent_path());
  ASSERT_TRUE(files::write_new_file(real, R"({"general": {"startOnLogin": false}})", 0644));
  fs::create_symlink(real, config);
  {
    auto handle = SettingsConfig::load();
    ASSERT_TRUE(handle) << handle.error();
    handle->store()->update([](SettingsConfig& s) { s.general.play_sound_on_screenshot = false; });
    handle->store()->flush(*handle);
  }
  ASSERT_TRUE(fs::is_symlink(config));
  EXPECT_EQ(fs::read_symlink(config), real);
  auto saved = SettingsConfig::deserialize(read_or_fail(real));
  ASSERT_TRUE(saved);
  EXPECT_FALSE(saved->general.start_on_login);
  EXPECT_FALSE(saved->general.play_sound_on_screenshot);
  EXPECT_EQ(marvokel::test::file_mode(real), 0644u);
}

TEST_F(SettingsFile, AValidPartialFileIsReadAndNotRewrittenAtLoad) {
  const std::string bytes = R"({"general": {"startOnLogin": false}, "unknown": 1})";
  write_config(bytes);
  {
    auto handle = SettingsConfig::load();
    ASSERT_TRUE(handle) << handle.error();
    SettingsConfig expected;
    expected.general.start_on_login = false;
    EXPECT_EQ(handle->store()->snapshot(), expected);
  }
  EXPECT_EQ(read_or_fail(config), bytes);
  EXPECT_TRUE(corrupt_copies(dir).empty());
}

// history.maxItems is read as the number written, whatever it is; the
// history store decides what a limit below one means.
TEST_F(SettingsFile, AHistoryLimitIsReadAsWrittenWithNothingSaid) {
  const std::pair<const char*, double> cases[] = {{"-1", -1.0}, {"0", 0.0}, {"0.5", 0.5}, {"30", 30.0}};
  for (const auto& [text, limit] : cases) {
    SCOPED_TRACE(text);
    fs::remove_all(dir);
    const std::string bytes = std::string(R"({"history": {"maxItems": )") + text + "}}";
    write_config(bytes);
    ::testing::internal::CaptureStderr();
    {
      auto handle = SettingsConfig::load();
      ASSERT_TRUE(handle) << handle.error();
      EXPECT_EQ(handle->store()->snapshot().history.max_items, limit);
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(read_or_fail(config), bytes);
  }
}

TEST_F(SettingsFile, UnreadableFileIsALoadErrorAndIsNeverTouched) {
  // A directory in place of config.json.
  fs::create_directories(config / "inside");
  auto handle = SettingsConfig::load();
  ASSERT_FALSE(handle);
  EXPECT_NE(handle.error().find(config.string()), std::string::npos) << handle.error();
  EXPECT_TRUE(fs::is_directory(config / "inside"));
  EXPECT_FALSE(fs::exists(dir / "config.json.tmp"));
  EXPECT_TRUE(corrupt_copies(dir).empty());
}

TEST_F(SettingsFile, FileWithoutReadPermissionIsALoadErrorAndIsNeverTouched) {
  if (::geteuid() == 0) GTEST_SKIP() << "permission bits do not bind root; the directory case covers the path";
  const std::string bytes = R"({"general": {"startOnLogin": false}})";
  write_config(bytes);
  fs::permissions(config, fs::perms::none);
  auto handle = SettingsConfig::load();
  fs::permissions(config, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_FALSE(handle);
  EXPECT_EQ(read_or_fail(config), bytes);
}

TEST_F(SettingsFile, FolderThatCannotBeCreatedFailsTheLoad) {
  fs::create_directories(tmp.root());
  ASSERT_TRUE(files::write_new_file(tmp.root() / "plain", "x"));
  const fs::path wanted = tmp.root() / "plain" / "cfg";
  ScopedEnv env{"MARVOKEL_CONFIG_DIR", wanted.string()};
  auto handle = SettingsConfig::load();
  ASSERT_FALSE(handle);
  EXPECT_EQ(handle.error(), "failed to create config directory " + wanted.string());
}

TEST_F(SettingsFile, ConfigFolderThatIsARegularFileRunsOnDefaultsAndEverySaveFails) {
  marvokel::test::AllowLoggedErrors expected_errors;
  ASSERT_TRUE(files::write_new_file(tmp.root() / "plain", "x"));
  ScopedEnv env{"MARVOKEL_CONFIG_DIR", (tmp.root() / "plain").string()};
  ::testing::internal::CaptureStderr();
  {
    auto handle = SettingsConfig::load();
    ASSERT_TRUE(handle) << handle.error();
    EXPECT_EQ(handle->store()->snapshot(), SettingsConfig::defaults());
    handle->store()->update([](SettingsConfig& s) { s.general.start_on_login = false; });
    handle->store()->flush(*handle);
    EXPECT_NE(handle->store()->saved(), handle->store()->changes());
  }
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("[settings] failed to save config\n"), std::string::npos) << log;
  EXPECT_EQ(read_or_fail(tmp.root() / "plain"), "x");
}

TEST(ConfigDir, EnvironmentChoosesTheFolderAndTheKeySource) {
  TempTree home;
  ScopedEnv home_env{"HOME", home.root().string()};
  struct Case {
    std::optional<std::string> config_dir;
    std::optional<std::string> disable_keychain;
    fs::path folder;
    MasterKeySource::Kind key;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, home.root() / ".config" / "marvokel", MasterKeySource::Kind::Keychain},
      {"", std::nullopt, home.root() / ".config" / "marvokel", MasterKeySource::Kind::Keychain},
      {"rel/dir", std::nullopt, "rel/dir", MasterKeySource::Kind::Fixed},
      {std::nullopt, "1", home.root() / ".config" / "marvokel", MasterKeySource::Kind::Fixed},
      {std::nullopt, "", home.root() / ".config" / "marvokel", MasterKeySource::Kind::Keychain},
  };
  for (const auto& c : cases) {
    ScopedEnv dir_env{"MARVOKEL_CONFIG_DIR", c.config_dir};
    ScopedEnv key_env{"MARVOKEL_DISABLE_OS_KEYCHAIN", c.disable_keychain};
    EXPECT_EQ(config_dir(), c.folder);
    EXPECT_EQ(choose_master_key_source().kind, c.key) << c.folder;
  }
}

// An earlier version (or a loose umask) left the folder and the file open to
// others; they hold credentials, so loading takes that away, whatever the
// file holds and whether or not it is saved.
TEST_F(SettingsFile, LoadingMakesTheFolderAndTheFilePrivate) {
  marvokel::test::AllowLoggedErrors expected_errors;
  ScopedEnv no_key{kMasterKeyFileVariable, std::nullopt};
  for (const char* bytes : {R"({"cloud": {"rest": {"headers": [{"key": "Auth", "value": "Bearer t"}]}}})", "{}"}) {
    SCOPED_TRACE(bytes);
    fs::remove_all(dir);
    write_config(bytes);
    fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(config, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                fs::perms::others_read);
    {
      ::testing::internal::CaptureStderr();
      auto handle = SettingsConfig::load();
      ::testing::internal::GetCapturedStderr();
      ASSERT_TRUE(handle) << handle.error();
    }
    EXPECT_EQ(fs::status(dir).permissions(), fs::perms::owner_all);
    EXPECT_EQ(fs::status(config).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  }
}

// Without a deployment key nothing can be sealed: what the file holds passes
// through untouched (a plain credential too), and no new credential reaches
// the file in plain text; the user is told.
TEST_F(SettingsFile, WithoutAKeyNoCredentialIsErasedOrNewlyWrittenPlain) {
  marvokel::test::AllowLoggedErrors expected_errors;
  ScopedEnv no_key{kMasterKeyFileVariable, std::nullopt};
  Notices notices;
  const std::string sealed = std::string(cloud_secrets::kCurrentPrefix) + "AAAA";
  const std::string original = R"({"cloud": {"s3": {"secretAccessKey": ")" + sealed +
                               R"("}, "rest": {"headers": [{"key": "Auth", "value": "plain-token"}, {"key": "X"}]}}})";
  write_config(original);
  ::testing::internal::CaptureStderr();
  {
    auto handle = SettingsConfig::load();
    ASSERT_TRUE(handle) << handle.error();
    auto store = handle->store();
    const SettingsConfig loaded = store->snapshot();
    EXPECT_EQ(loaded.cloud.s3.secret_access_key, "");
    ASSERT_EQ(loaded.cloud.rest.headers.size(), 2u);
    EXPECT_EQ(loaded.cloud.rest.headers[0].value, "plain-token");
    // The plain value on disk made the loader try to seal it at once; it
    // could not, so the file was left as it was, to the byte.
    EXPECT_EQ(read_or_fail(config), original);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[settings] failed to protect cloud credential\n");

    ::testing::internal::CaptureStderr();
    store->update([](SettingsConfig& s) {
      s.cloud.rest.headers[1].value = "new-secret";
      s.cloud.enabled = true;
    });
    store->flush(*handle);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[settings] failed to protect cloud credential\n");
    EXPECT_EQ(store->saved(), store->changes());
    // Memory keeps what the user typed.
    EXPECT_EQ(store->snapshot().cloud.rest.headers[1].value, "new-secret");
  }
  const std::string bytes = read_or_fail(config);
  EXPECT_EQ(bytes.find("new-secret"), std::string::npos);
  auto saved = SettingsConfig::deserialize(bytes);
  ASSERT_TRUE(saved);
  EXPECT_TRUE(saved->cloud.enabled);
  EXPECT_EQ(saved->cloud.s3.secret_access_key, sealed);
  EXPECT_EQ(saved->cloud.rest.headers[0].value, "plain-token");
  EXPECT_EQ(saved->cloud.rest.headers[1].value, "");
  // Told once, however many saves could not protect a credential.
  const auto told = notices.all();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].first, "Cloud Credentials Not Saved");
  // It says what happened: nothing new written, what the file held kept.
  EXPECT_NE(told[0].second.find("cannot be stored protected on this machine"), std::string::npos);
  EXPECT_NE(told[0].second.find("are not written to config.json"), std::string::npos) << told[0].second;
  EXPECT_NE(told[0].second.find("what config.json already held stays there as it was"), std::string::npos);
}

}  // namespace
}  // namespace marvokel::config
