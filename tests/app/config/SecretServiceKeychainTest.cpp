// The keychain against a real Secret Service: gnome-keyring on a private
// session bus in a private home, started once for this program and seeded
// with secret-tool. The user's own keyring is never reached.
#include <gio/gio.h>
#include <poll.h>

#include <deque>
#include <filesystem>

#include <gtest/gtest.h>

#include "app/config/SecretFixtures.h"
#include "app/config/SettingsConfig.h"
#include "app/config/SettingsHandle.h"
#include "app/config/SettingsStore.h"
#include "app/config/cloud_secrets/CloudSecrets.h"
#include "app/config/cloud_secrets/MasterKey.h"
#include "common/files/FileIo.h"
#include "common/process/ChildProcess.h"
#include "support/CommandOutput.h"
#include "support/LoggedErrors.h"
#include "support/ScopedEnv.h"
#include "support/StderrCapture.h"
#include "support/TempTree.h"

namespace marvokel::config {
namespace {

namespace fs = std::filesystem;
using marvokel::test::command_output;
using marvokel::test::ScopedEnv;
using marvokel::test::read_or_fail;

constexpr std::chrono::seconds kStartDeadline{15};
constexpr std::string_view kKeyringPassword = "keyring-pw";

// Reads one line from `fd` before the deadline.
std::optional<std::string> read_line(int fd, std::chrono::steady_clock::time_point deadline) {
  std::string line;
  while (line.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
    char buffer[256];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) return std::nullopt;
    line.append(buffer, static_cast<std::size_t>(n));
  }
  return line.substr(0, line.find('\n'));
}

class PrivateSecretService {
 public:
  PrivateSecretService() {
    for (auto sub : {"home", "run", "data"}) fs::create_directories(tmp_ / sub);
    fs::permissions(tmp_ / "run", fs::perms::owner_all, fs::perm_options::replace);
    env_.emplace_back("HOME", (tmp_ / "home").string());
    env_.emplace_back("XDG_RUNTIME_DIR", (tmp_ / "run").string());
    env_.emplace_back("XDG_DATA_HOME", (tmp_ / "data").string());
    env_.emplace_back("XDG_CONFIG_HOME", (tmp_ / "home" / ".config").string());
    // No display: a prompt can never be shown, so any call that would need
    // one fails instead of waiting.
    env_.emplace_back("DISPLAY", std::nullopt);
    env_.emplace_back("MARVOKEL_CONFIG_DIR", std::nullopt);
    env_.emplace_back("MARVOKEL_DISABLE_OS_KEYCHAIN", std::nullopt);
    env_.emplace_back(kMasterKeyFileVariable, std::nullopt);
    const auto deadline = std::chrono::steady_clock::now() + kStartDeadline;

    auto bus = process::ChildProcess::spawn(
        {.argv = {"/usr/bin/dbus-daemon", "--session", "--nofork", "--print-address=1"}, .pipe_stdout = true,
         .own_process_group = true});
    if (!bus) {
      fail("dbus-daemon: " + bus.error());
      return;
    }
    bus_.emplace(std::move(*bus));
    auto address = read_line(bus_->stdout_fd().get(), deadline);
    if (!address) {
      fail("dbus-daemon gave no address");
      return;
    }
    env_.emplace_back("DBUS_SESSION_BUS_ADDRESS", *address);

    auto keyring = process::ChildProcess::spawn(
        {.argv = {"/usr/bin/gnome-keyring-daemon", "--unlock", "--foreground", "--components=secrets"},
         .pipe_stdin = true, .pipe_stdout = true, .own_process_group = true});
    if (!keyring) {
      fail("gnome-keyring-daemon: " + keyring.error());
      return;
    }
    keyring_.emplace(std::move(*keyring));
    // The password creates and unlocks the login keyring.
    (void)!::write(keyring_->stdin_fd().get(), kKeyringPassword.data(), kKeyringPassword.size());
    keyring_->stdin_fd().reset();

    auto wait = process::ChildProcess::spawn(
        {.argv = {"/usr/bin/gdbus", "wait", "--session", "--timeout", "10", "org.freedesktop.secrets"}});
    if (!wait) {
      fail("gdbus: " + wait.error());
      return;
    }
    auto waited = wait->wait_for(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()));
    if (!waited || !waited->success()) {
      fail("the Secret Service did not appear on the private bus");
      return;
    }

    // Our bus connection must not end this program when the bus goes away.
    if (GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
      g_dbus_connection_set_exit_on_close(connection, FALSE);
      g_object_unref(connection);
    }
    ready_ = true;
  }

  ~PrivateSecretService() {
    for (auto* child : {&keyring_, &bus_}) {
      if (!*child) continue;
      (*child)->kill_group(SIGTERM);
      if (!(*child)->wait_for(std::chrono::seconds(5))) (*child)->kill_group(SIGKILL);
    }
  }

  bool ready() const { return ready_; }
  const std::string& error() const { return error_; }
  fs::path home() const { return tmp_ / "home"; }

 private:
  void fail(std::string message) { error_ = std::move(message); }

  marvokel::test::TempTree tmp_;
  std::deque<ScopedEnv> env_;
  std::optional<process::ChildProcess> bus_;
  std::optional<process::ChildProcess> keyring_;
  bool ready_ = false;
  std::string error_;
};

std::string quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

class SecretServiceKeychain : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { service_ = new PrivateSecretService(); }
  static void TearDownTestSuite() {
    delete service_;
    service_ = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(service_->ready()) << service_->error();
    // Each test starts without a master key.
    clear(cloud_secrets::kMasterKeyService, cloud_secrets::kMasterKeyAccount);
    fs::remove_all(config.parent_path());
    fs::create_directories(config.parent_path());
  }

  static void store(std::string_view service, std::string_view account, std::string_view secret) {
    auto r = command_output(fmt::format("printf '%s' {} | secret-tool store --label=test service {} account {}",
                                        quoted(secret), quoted(service), quoted(account)));
    ASSERT_EQ(r.status, 0);
  }
  static void clear(std::string_view service, std::string_view account) {
    command_output(fmt::format("secret-tool clear service {} account {}", quoted(service), quoted(account)));
  }
  static std::optional<std::string> lookup(std::string_view service, std::string_view account) {
    auto r = command_output(fmt::format("secret-tool lookup service {} account {}", quoted(service), quoted(account)));
    if (r.status != 0) return std::nullopt;
    return r.out;
  }
  static int count_items(std::string_view service) {
    auto r = command_output(fmt::format("secret-tool search --all service {} 2>&1", quoted(service)));
    int n = 0;
    for (std::size_t at = 0; (at = r.out.find("label = ", at)) != std::string::npos; ++at) ++n;
    return n;
  }

  static PrivateSecretService* service_;
  fs::path config = service_->home() / ".config" / "marvokel" / "config.json";
};

PrivateSecretService* SecretServiceKeychain::service_ = nullptr;

TEST_F(SecretServiceKeychain, FindsWhatSecretToolStoredAndAddsNewItems) {
  auto keychain = native::secret_service_keychain();
  store("svc-a", "acct", "stored by secret-tool");
  auto found = keychain->find("svc-a", "acct");
  ASSERT_TRUE(found) << found.error();
  ASSERT_TRUE(*found);
  EXPECT_EQ(crypto::text_of(**found), "stored by secret-tool");
  auto missing = keychain->find("svc-a", "nobody");
  ASSERT_TRUE(missing) << missing.error();
  EXPECT_FALSE(*missing);

  const crypto::Bytes binary{0, 1, 2, 0xff, 0, 0x80};
  ASSERT_TRUE(keychain->add("svc-b", "acct", binary));
  auto back = keychain->find("svc-b", "acct");
  ASSERT_TRUE(back && *back);
  EXPECT_EQ(**back, binary);
}

TEST_F(SecretServiceKeychain, PredecessorSecretIsRevealedAndTheNextSaveWritesTheCurrentForm) {
  store(cloud_secrets::kPredecessorService, cloud_secrets::kPredecessorAccount, "legacy-password");
  const std::string s3 = test::predecessor_text("legacy-password", "SECRET-legacy-s3");
  const std::string header = test::predecessor_text("legacy-password", "SECRET-legacy-header");
  ASSERT_TRUE(files::write_new_file(config, R"({"cloud": {"s3": {"secretAccessKey": ")" + s3 +
                                                R"("}, "rest": {"headers": [{"key": "Auth", "value": ")" + header +
                                                R"("}]}}})"));
  const std::string before = read_or_fail(config);
  {
    auto handle = SettingsConfig::load();
    ASSERT_TRUE(handle) << handle.error();
    EXPECT_EQ(handle->store()->master_key().kind, MasterKeySource::Kind::Keychain);
    const CloudConfig cloud = handle->store()->snapshot().cloud;
    EXPECT_EQ(cloud.s3.secret_access_key, "SECRET-legacy-s3");
    EXPECT_EQ(cloud.rest.headers[0].value, "SECRET-legacy-header");
    // The predecessor form counts as protected: nothing is written at load.
    EXPECT_EQ(read_or_fail(config), before);
    EXPECT_EQ(count_items(cloud_secrets::kMasterKeyService), 0);

    handle->store()->update([](SettingsConfig& s) { s.cloud.enabled = true; });
    handle->store()->flush(*handle);
  }
  const std::string bytes = read_or_fail(config);
  EXPECT_EQ(bytes.find("SECRET-legacy"), std::string::npos);
  const CloudConfig disk = SettingsConfig::deserialize(bytes).value().cloud;
  ASSERT_TRUE(disk.s3.secret_access_key.starts_with(cloud_secrets::kCurrentPrefix));
  ASSERT_TRUE(disk.rest.headers[0].value.starts_with(cloud_secrets::kCurrentPrefix));

  // The master key was created in the keychain; the outside reference opens
  // the new texts with it.
  auto master = lookup(cloud_secrets::kMasterKeyService, cloud_secrets::kMasterKeyAccount);
  ASSERT_TRUE(master);
  ASSERT_EQ(master->size(), 32u);
  MasterKey key{};
  std::copy(master->begin(), master->end(), key.begin());
  auto opened = test::reference_open(key, disk.s3.secret_access_key);
  EXPECT_EQ(opened.status, 0);
  EXPECT_EQ(opened.out, fmt::format("81 {}\n", test::hex(crypto::bytes_of("SECRET-legacy-s3"))));
  EXPECT_EQ(count_items(cloud_secrets::kMasterKeyService), 1);

  // And the next start reads them back.
  auto again = SettingsConfig::load();
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(again->store()->snapshot().cloud.s3.secret_access_key, "SECRET-legacy-s3");
  EXPECT_EQ(count_items(cloud_secrets::kMasterKeyService), 1);
}

TEST_F(SecretServiceKeychain, ShortMasterKeyItemFailsEveryEncryptionAndIsLeftAlone) {
  marvokel::test::AllowLoggedErrors expected_errors;
  store(cloud_secrets::kMasterKeyService, cloud_secrets::kMasterKeyAccount, "0123456789abcdef");
  marvokel::test::StderrCapture log;
  {
    auto handle = SettingsConfig::load();
    ASSERT_TRUE(handle) << handle.error();
    handle->store()->update([](SettingsConfig& s) { s.cloud.s3.secret_access_key = "SECRET-new"; });
    handle->store()->flush(*handle);
  }
  EXPECT_EQ(log.text(), "[settings] failed to protect cloud credential\n");
  EXPECT_EQ(SettingsConfig::deserialize(read_or_fail(config)).value().cloud.s3.secret_access_key, "");
  EXPECT_EQ(lookup(cloud_secrets::kMasterKeyService, cloud_secrets::kMasterKeyAccount), "0123456789abcdef");
  EXPECT_EQ(count_items(cloud_secrets::kMasterKeyService), 1);
}

// Last in this program: the keyring stays locked afterwards.
TEST_F(SecretServiceKeychain, ZLockedKeyringIsAnErrorAndNothingIsCreated) {
  store("svc-locked", "acct", "x");
  auto locked = command_output(
      "gdbus call --session --timeout 5 --dest org.freedesktop.secrets --object-path /org/freedesktop/secrets "
      "--method org.freedesktop.Secret.Service.Lock \"['/org/freedesktop/secrets/collection/login']\"");
  ASSERT_EQ(locked.status, 0);

  auto keychain = native::secret_service_keychain();
  EXPECT_FALSE(keychain->find("svc-locked", "acct"));
  const MasterKeySource source{MasterKeySource::Kind::Keychain, keychain, std::nullopt};
  EXPECT_FALSE(cloud_secrets::master_key(source));
  EXPECT_FALSE(keychain->add("svc-new", "acct", crypto::bytes_of("y")));
  EXPECT_EQ(count_items(cloud_secrets::kMasterKeyService), 0);
  EXPECT_EQ(count_items("svc-new"), 0);
}

}  // namespace
}  // namespace marvokel::config
