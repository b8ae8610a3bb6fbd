// Protected credentials through loading and saving config.json.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "app/config/FakeKeychain.h"
#include "app/config/SecretFixtures.h"
#include "app/config/SettingsConfig.h"
#include "app/config/SettingsHandle.h"
#include "app/config/SettingsStore.h"
#include "app/config/cloud_secrets/CloudSecrets.h"
#include "app/config/cloud_secrets/MasterKey.h"
#include "common/encoding/Base64.h"
#include "common/files/FileIo.h"
#include "common/os/UniqueFd.h"
#include "support/LoggedErrors.h"
#include "support/ScopedEnv.h"
#include "support/StderrCapture.h"
#include "support/TempTree.h"

namespace marvokel::config {
namespace {

namespace fs = std::filesystem;
using marvokel::test::ScopedEnv;
using marvokel::test::read_or_fail;
using marvokel::test::StderrCapture;
using marvokel::test::TempTree;
using cloud_secrets::kCurrentPrefix;

constexpr std::string_view kSecretA = "SECRET-alpha-7Qx";
constexpr std::string_view kSecretB = "SECRET-bravo-9Zk";
constexpr std::string_view kHeaderValue = "SECRET-header-Bearer";

SettingsConfig parse(const std::string& bytes) {
  auto record = SettingsConfig::deserialize(bytes);
  EXPECT_TRUE(record) << bytes;
  return record ? *record : SettingsConfig{};
}

bool holds_any_secret(std::string_view text) {
  for (auto secret : {kSecretA, kSecretB, kHeaderValue})
    if (text.find(secret) != std::string_view::npos) return true;
  return false;
}

// Runs with its own config folder and a deployment key, the keychain unused.
class CloudSettings : public ::testing::Test {
 protected:
  TempTree tmp;
  fs::path dir = tmp / "cfg";
  fs::path config = dir / "config.json";
  fs::path key_file = tmp / "master-key";
  MasterKey key = test::master_key_of(11);
  ScopedEnv config_dir_env{"MARVOKEL_CONFIG_DIR", dir.string()};
  ScopedEnv keychain_env{"MARVOKEL_DISABLE_OS_KEYCHAIN", std::nullopt};
  ScopedEnv key_env{kMasterKeyFileVariable, key_file.string()};

  void SetUp() override {
    ASSERT_TRUE(files::write_new_file(key_file, test::hex(key) + "\n", 0600));
    fs::create_directories(dir);
  }

  // The plain text that the outside reference finds in a stored field.
  std::string opened(const std::string& stored) {
    auto result = test::reference_open(key, stored);
    EXPECT_EQ(result.status, 0) << stored;
    const auto space = result.out.find(' ');
    if (space == std::string::npos) return {};
    std::string text;
    for (std::size_t i = space + 1; i + 1 < result.out.size(); i += 2)
      text += static_cast<char>(std::stoi(result.out.substr(i, 2), nullptr, 16));
    return text;
  }

  // The one corrupt copy in the folder, removed after reading.
  std::string take_corrupt_copy() {
    std::vector<fs::path> copies;
    for (const auto& entry : fs::directory_iterator(dir))
      if (entry.path().filename().string().starts_with("config.corrupt-")) copies.push_back(entry.path());
    EXPECT_EQ(copies.size(), 1u);
    if (copies.empty()) return {};
    std::string bytes = read_or_fail(copies[0]);
    fs::remove(copies[0]);
    return bytes;
  }
};

TEST_F(CloudSettings, UnchangedSecretsKeepTheirTextAndEveryChangeSealsAnew) {
  auto handle = SettingsConfig::load();
  ASSERT_TRUE(handle) << handle.error();
  auto store = handle->store();
  auto flush_and_read = [&] {
    store->flush(*handle);
    EXPECT_EQ(store->saved(), store->changes());
    return parse(read_or_fail(config)).cloud;
  };

  store->update([](SettingsConfig& s) {
    s.cloud.s3.secret_access_key = kSecretA;
    s.cloud.rest.headers = {{"Authorization", std::string(kHeaderValue)}};
  });
  const CloudConfig first = flush_and_read();
  ASSERT_TRUE(first.s3.secret_access_key.starts_with(kCurrentPrefix));
  EXPECT_EQ(opened(first.s3.secret_access_key), kSecretA);
  EXPECT_EQ(opened(first.rest.headers[0].value), kHeaderValue);

  store->update([](SettingsConfig& s) { s.cloud.enabled = true; });
  const CloudConfig second = flush_and_read();
  EXPECT_EQ(second.s3.secret_access_key, first.s3.secret_access_key);
  EXPECT_EQ(second.rest.headers[0].value, first.rest.headers[0].value);

  store->update([](SettingsConfig& s) { s.cloud.s3.secret_access_key = kSecretB; });
  const CloudConfig changed = flush_and_read();
  EXPECT_NE(changed.s3.secret_access_key, first.s3.secret_access_key);
  EXPECT_EQ(changed.rest.headers[0].value, first.rest.headers[0].value);
  EXPECT_EQ(opened(changed.s3.secret_access_key), kSecretB);

  store->update([](SettingsConfig& s) { s.cloud.s3.secret_access_key = kSecretA; });
  const CloudConfig reverted = flush_and_read();
  EXPECT_NE(reverted.s3.secret_access_key, first.s3.secret_access_key);
  EXPECT_NE(reverted.s3.secret_access_key, changed.s3.secret_access_key);
  EXPECT_EQ(opened(reverted.s3.secret_access_key), kSecretA);

  // Memory keeps plain text; the file never does.
  EXPECT_EQ(store->snapshot().cloud.s3.secret_access_key, kSecretA);
  EXPECT_FALSE(holds_any_secret(read_or_fail(config)));
}

TEST_F(CloudSettings, SealedSecretsReadBackAtTheNextStart) {
  const std::string header = test::reference_seal(key, kHeaderValue);
  ASSERT_TRUE(files::write_new_file(
      config, R"({"cloud": {"s3": {"secretAccessKey": ")" + cloud_secrets::encrypt(key, kSecretA).value() +
                  R"("}, "rest": {"headers": [{"key": "X-Token", "value": ")" + header + R"("}]}}})"));
  const std::string before = read_or_fail(config);
  auto handle = SettingsConfig::load();
  ASSERT_TRUE(handle) << handle.error();
  const CloudConfig cloud = handle->store()->snapshot().cloud;
  EXPECT_EQ(cloud.s3.secret_access_key, kSecretA);
  ASSERT_EQ(cloud.rest.headers.size(), 1u);
  EXPECT_EQ(cloud.rest.headers[0].value, kHeaderValue);
  // Nothing was plain on disk, so nothing is written at load.
  EXPECT_EQ(read_or_fail(config), before);
}

TEST_F(CloudSettings, AnAlteredTextReadsEmptyAndSurvivesUntilANewValueIsEntered) {
  std::string stored = cloud_secrets::encrypt(key, kSecretA).value();
  char& c = stored[kCurrentPrefix.size() + 20];
  c = c == 'Q' ? 'R' : 'Q';
  ASSERT_TRUE(files::write_new_file(config, R"({"cloud": {"s3": {"secretAccessKey": ")" + stored + R"("}}})"));

  auto handle = SettingsConfig::load();
  ASSERT_TRUE(handle) << handle.error();
  auto store = handle->store();
  EXPECT_EQ(store->snapshot().cloud.s3.secret_access_key, "");
  for (int i = 0; i < 2; ++i) {
    store->update([i](SettingsConfig& s) { s.cloud.rest.url = fmt::format("https://up.example/{}", i); });
    store->flush(*handle);
    EXPECT_EQ(parse(read_or_fail(config)).cloud.s3.secret_access_key, stored) << i;
  }
  store->update([](SettingsConfig& s) { s.cloud.s3.secret_access_key = kSecretB; });
  store->flush(*handle);
  const std::string now = parse(read_or_fail(config)).cloud.s3.secret_access_key;
  EXPECT_NE(now, stored);
  EXPECT_EQ(opened(now), kSecretB);
}

TEST_F(CloudSettings, PlainSecretsOnDiskAreSealedDuringLoad) {
  ASSERT_TRUE(files::write_new_file(config, fmt::format(R"({{"cloud": {{"s3": {{"secretAccessKey": "{}"}},
      "rest": {{"headers": [{{"key": "A", "value": "{}"}}, {{"key": "B"}}]}}}}}})",
                                                        kSecretA, kHeaderValue)));
  StderrCapture log;
  auto handle = SettingsConfig::load();
  ASSERT_TRUE(handle) << handle.error();
  const CloudConfig memory = handle->store()->snapshot().cloud;
  EXPECT_EQ(memory.s3.secret_access_key, kSecretA);
  EXPECT_EQ(memory.rest.headers[0].value, kHeaderValue);
  EXPECT_EQ(memory.rest.headers[1].value, "");

  const std::string bytes = read_or_fail(config);
  EXPECT_FALSE(holds_any_secret(bytes));
  const CloudConfig disk = parse(bytes).cloud;
  EXPECT_EQ(opened(disk.s3.secret_access_key), kSecretA);
  EXPECT_EQ(opened(disk.rest.headers[0].value), kHeaderValue);
  EXPECT_EQ(disk.rest.headers[1].value, "");
  EXPECT_EQ(log.text(), "");
}

TEST_F(CloudSettings, SwappedHeadersAreSealedAnew) {
  auto handle = SettingsConfig::load();
  ASSERT_TRUE(handle) << handle.error();
  auto store = handle->store();
  store->update([](SettingsConfig& s) { s.cloud.rest.headers = {{"A", "SECRET-1"}, {"B", "SECRET-2"}}; });
  store->flush(*handle);
  const auto before = parse(read_or_fail(config)).cloud.rest.headers;
  store->update([](SettingsConfig& s) { std::swap(s.cloud.rest.headers[0], s.cloud.rest.headers[1]); });
  store->flush(*handle);
  const auto after = parse(read_or_fail(config)).cloud.rest.headers;
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[0].key, "B");
  EXPECT_NE(after[0].value, before[1].value);
  EXPECT_NE(after[1].value, before[0].value);
  EXPECT_EQ(opened(after[0].value), "SECRET-2");
  EXPECT_EQ(opened(after[1].value), "SECRET-1");
}

TEST_F(CloudSettings, NoSecretInClearInCorruptCopiesOrTheLog) {
  marvokel::test::AllowLoggedErrors expected_errors;
  StderrCapture log;
  {
    auto handle = SettingsConfig::load();
    ASSERT_TRUE(handle) << handle.error();
    handle->store()->update([](SettingsConfig& s) {
      s.cloud.s3.secret_access_key = kSecretA;
      s.cloud.rest.headers = {{"H", std::string(kHeaderValue)}};
    });
  }
  // Damage the saved file: its copy keeps only protected texts.
  ASSERT_TRUE(files::write_file_atomically(config, read_or_fail(config) + "}", dir / "t", 0600));
  { ASSERT_TRUE(SettingsConfig::load()); }
  const std::string copy = take_corrupt_copy();
  EXPECT_NE(copy.find(kCurrentPrefix), std::string::npos) << copy;
  EXPECT_FALSE(holds_any_secret(copy)) << copy;

  // A plain secret cut off inside its string is what the parser read last;
  // the log must not quote it.
  fs::remove(config);
  ASSERT_TRUE(files::write_new_file(config, fmt::format(R"({{"cloud": {{"s3": {{"secretAccessKey": "{})", kSecretB)));
  { ASSERT_TRUE(SettingsConfig::load()); }
  take_corrupt_copy();  // the user's own file, copied as it was

  const std::string text = log.text();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
  EXPECT_NE(text.find("[settings] failed to parse config: "), std::string::npos) << text;
  EXPECT_FALSE(holds_any_secret(text)) << text;
}

TEST_F(CloudSettings, WithoutADeploymentKeyNewSecretsAreStoredEmpty) {
  marvokel::test::AllowLoggedErrors expected_errors;
  fs::remove(key_file);
  StderrCapture log;
  auto handle = SettingsConfig::load();
  ASSERT_TRUE(handle) << handle.error();
  handle->store()->update([](SettingsConfig& s) { s.cloud.s3.secret_access_key = kSecretA; });
  handle->store()->flush(*handle);
  EXPECT_EQ(log.text(), "[settings] failed to protect cloud credential\n");
  EXPECT_EQ(parse(read_or_fail(config)).cloud.s3.secret_access_key, "");
  EXPECT_EQ(handle->store()->snapshot().cloud.s3.secret_access_key, kSecretA);
}

TEST(CloudSettingsKeychain, ShortMasterKeyItemFailsEveryEncryptionAndIsLeftAlone) {
  marvokel::test::AllowLoggedErrors expected_errors;
  TempTree tmp;
  auto fake = std::make_shared<test::FakeKeychain>();
  const std::string service(cloud_secrets::kMasterKeyService), account(cloud_secrets::kMasterKeyAccount);
  fake->put(service, account, "0123456789abcdef");
  const MasterKeySource source{MasterKeySource::Kind::Keychain, fake, std::nullopt};

  SettingsConfig record;
  record.cloud.s3.secret_access_key = kSecretA;
  record.cloud.rest.headers = {{"H", std::string(kHeaderValue)}};
  StderrCapture log;
  auto written = SettingsConfig::save(record, CredentialCache{}, source, tmp / "config.json");
  ASSERT_TRUE(written);
  EXPECT_EQ(log.text(), "[settings] failed to protect cloud credential\n");
  const CloudConfig disk = parse(read_or_fail(tmp / "config.json")).cloud;
  EXPECT_EQ(disk.s3.secret_access_key, "");
  EXPECT_EQ(disk.rest.headers[0].value, "");
  EXPECT_EQ(fake->item(service, account), crypto::Bytes(crypto::bytes_of("0123456789abcdef").begin(),
                                                        crypto::bytes_of("0123456789abcdef").end()));
  EXPECT_EQ(fake->adds(), 0);
}

// With the keychain switched off, nothing may reach for the session bus: the
// bus address given here is a socket that accepts nobody.
TEST(CloudSettingsKeychain, SwitchedOffMeansNoBusTraffic) {
  marvokel::test::AllowLoggedErrors expected_errors;
  TempTree tmp;
  const fs::path socket_path = tmp / "bus";
  os::UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  ASSERT_TRUE(listener);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_path.c_str());
  ASSERT_EQ(::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener.get(), 8), 0);

  ScopedEnv bus{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + socket_path.string()};
  ScopedEnv home{"HOME", tmp.root().string()};
  ScopedEnv dir{"MARVOKEL_CONFIG_DIR", std::nullopt};
  ScopedEnv off{"MARVOKEL_DISABLE_OS_KEYCHAIN", "1"};
  ScopedEnv no_key{kMasterKeyFileVariable, std::nullopt};
  const fs::path config = tmp / ".config" / "marvokel" / "config.json";
  fs::create_directories(config.parent_path());
  const std::string current = cloud_secrets::encrypt(test::master_key_of(1), "x").value();
  const std::string predecessor = test::predecessor_text("pw", "y");
  ASSERT_TRUE(files::write_new_file(config, R"({"cloud": {"s3": {"secretAccessKey": ")" + current +
                                                R"("}, "rest": {"headers": [{"key": "K", "value": ")" + predecessor +
                                                R"("}]}}})"));
  {
    auto handle = SettingsConfig::load();
    ASSERT_TRUE(handle) << handle.error();
    EXPECT_EQ(handle->store()->master_key().kind, MasterKeySource::Kind::Fixed);
    const CloudConfig cloud = handle->store()->snapshot().cloud;
    EXPECT_EQ(cloud.s3.secret_access_key, "");
    EXPECT_EQ(cloud.rest.headers[0].value, "");
    StderrCapture log;
    handle->store()->update([](SettingsConfig& s) { s.cloud.rest.headers.push_back({"New", "SECRET-new"}); });
    handle->store()->flush(*handle);
    EXPECT_EQ(log.text(), "[settings] failed to protect cloud credential\n");
  }
  const CloudConfig disk = parse(read_or_fail(config)).cloud;
  EXPECT_EQ(disk.s3.secret_access_key, current);
  EXPECT_EQ(disk.rest.headers[0].value, predecessor);
  EXPECT_EQ(disk.rest.headers[1].value, "");
  pollfd pending{listener.get(), POLLIN, 0};
  EXPECT_EQ(::poll(&pending, 1, 0), 0) << "something connected to the session bus";
}

}  // namespace
}  // namespace marvokel::config
