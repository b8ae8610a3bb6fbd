// Loading config.json at start-up and writing it back.
#include <chrono>
#include <system_error>

#include <fmt/format.h>

#include "app/config/ConfigDir.h"
#include "app/config/SaveChannel.h"
#include "app/config/SettingsConfig.h"
#include "app/config/SettingsHandle.h"
#include "app/config/SettingsNotices.h"
#include "app/config/SettingsStore.h"
#include "app/config/SettingsWriter.h"
#include "app/config/cloud_secrets/CloudSecrets.h"
#include "common/files/FileIo.h"
#include "common/log/Log.h"
#include "common/os/PrivateFiles.h"

namespace marvokel::config {
namespace {

constexpr mode_t kConfigFileMode = 0600;  // the file carries protected secrets

std::int64_t now_ms() {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::system_clock::now().time_since_epoch())
                .count();
  return ms < 0 ? 0 : ms;
}

// The parser quotes the text it read last, which may be part of a credential;
// the log keeps what went wrong and where, without that quote.
std::string without_input_excerpt(std::string message) {
  if (const auto at = message.find("; last read: "); at != std::string::npos) message.erase(at);
  return message;
}

// A byte-for-byte copy of a config.json that could not be read; a failure
// to write it is ignored.
void keep_copy(const std::filesystem::path& dir, const std::string& bytes) {
  (void)files::write_new_file(dir / fmt::format("config.corrupt-{}.json", now_ms()), bytes, kConfigFileMode);
}

bool holds_plain_credential(const CloudConfig& cloud) {
  auto plain = [](const std::string& v) { return !v.empty() && !cloud_secrets::has_protected_prefix(v); };
  if (plain(cloud.s3.secret_access_key)) return true;
  for (const auto& header : cloud.rest.headers)
    if (plain(header.value)) return true;
  return false;
}

// SettingsConfig::save; without `write_unprotected`, a record with a
// credential that could not be protected is not written (nothing).
std::optional<CredentialCache> save_record(const SettingsConfig& record, const CredentialCache& credentials,
                                           const MasterKeySource& master_key, const std::filesystem::path& config_path,
                                           bool write_unprotected);

CredentialCache reveal_credentials(CloudConfig& cloud, const MasterKeySource& source) {
  CredentialCache cache;
  auto secret = cloud_secrets::reveal(cloud.s3.secret_access_key, source);
  cloud.s3.secret_access_key = std::move(secret.plain);
  cache.secret = std::move(secret.entry);
  for (auto& header : cloud.rest.headers) {
    auto value = cloud_secrets::reveal(header.value, source);
    header.value = std::move(value.plain);
    if (value.entry) cache.headers.emplace_back(std::pair(header.key, std::move(*value.entry)));
    else cache.headers.emplace_back(std::nullopt);
  }
  return cache;
}

}  // namespace

std::expected<SettingsHandle, std::string> SettingsConfig::load() { return load(WriterOptions{}); }

std::expected<SettingsHandle, std::string> SettingsConfig::load(const WriterOptions& options) {
  const std::filesystem::path dir = config_dir();
  const std::filesystem::path config_path = dir / "config.json";

  const auto parent = config_path.parent_path();
  std::error_code ec;
  if (!parent.empty() && !std::filesystem::exists(parent, ec)) {
    std::filesystem::create_directories(parent, ec);
    if (ec) return std::unexpected(fmt::format("failed to create config directory {}", dir.string()));
  }

  // The folder and the file hold credentials and the history of captures:
  // an earlier version may have left them open to others.
  (void)os::make_private(dir);
  (void)os::make_private(config_path);

  SettingsConfig record;
  bool save_now = false;
  auto bytes = files::read_file(config_path);
  if (!bytes) {
    // Only a file that is not there means a first start. Any other read
    // failure must not cost the user their settings on the next save.
    if (!files::is_missing_file_error(bytes.error()))
      return std::unexpected(fmt::format("cannot read {}: {}", config_path.string(), bytes.error().message()));
    save_now = true;
  } else if (auto parsed = SettingsConfig::deserialize(*bytes)) {
    record = std::move(*parsed);
  } else {
    // One bad value rejects the whole file. It stays as it is until the next
    // save; the copy keeps the user's values past that.
    keep_copy(dir, *bytes);
    log::error("settings", "failed to parse config: {}", without_input_excerpt(parsed.error()));
  }

  const MasterKeySource master_key = choose_master_key_source();
  const bool plain_credential = holds_plain_credential(record.cloud);
  CredentialCache credentials = reveal_credentials(record.cloud, master_key);

  // A credential found in plain text is protected at once; when that cannot
  // be done, the file is left as it is rather than rewritten unchanged.
  if (save_now || plain_credential)
    if (auto written = save_record(record, credentials, master_key, config_path, save_now))
      credentials = std::move(*written);

  auto store = std::make_shared<SettingsStore>(std::move(record), std::move(credentials), master_key);
  auto save_lock = std::make_shared<std::mutex>();
  auto channel = std::make_shared<SaveChannel>();
  store->set_notifier(channel);

  std::jthread writer;
  try {
    writer = std::jthread(settings::save_in_background, channel, config_path, store, save_lock, options);
  } catch (const std::system_error&) {
    // Without the writer, changes reach the disk through the quit flush.
  }
  return SettingsHandle(config_path, std::move(store), std::move(save_lock), std::move(channel), std::move(writer));
}

std::optional<CredentialCache> SettingsConfig::save(const SettingsConfig& record, const CredentialCache& credentials,
                                                    const MasterKeySource& master_key,
                                                    const std::filesystem::path& config_path) {
  return save_record(record, credentials, master_key, config_path, true);
}

namespace {

std::optional<CredentialCache> save_record(const SettingsConfig& record, const CredentialCache& credentials,
                                           const MasterKeySource& master_key, const std::filesystem::path& config_path,
                                           bool write_unprotected) {
  SettingsConfig copy = record;
  CredentialCache written;
  bool protect_failed = false;

  auto secret = cloud_secrets::protect_field(copy.cloud.s3.secret_access_key, credentials.secret, master_key);
  copy.cloud.s3.secret_access_key = std::move(secret.stored);
  written.secret = std::move(secret.entry);
  protect_failed |= secret.failed;

  auto& headers = copy.cloud.rest.headers;
  for (std::size_t i = 0; i < headers.size(); ++i) {
    // A cache entry counts only while it still names the same header.
    std::optional<StoredCredential> cached;
    if (i < credentials.headers.size() && credentials.headers[i] && credentials.headers[i]->first == headers[i].key)
      cached = credentials.headers[i]->second;
    auto value = cloud_secrets::protect_field(headers[i].value, cached, master_key);
    headers[i].value = std::move(value.stored);
    if (value.entry) written.headers.emplace_back(std::pair(headers[i].key, std::move(*value.entry)));
    else written.headers.emplace_back(std::nullopt);
    protect_failed |= value.failed;
  }
  if (protect_failed) {
    log::error("settings", "failed to protect cloud credential");
    tell_user_once("credentials-unprotected", kCredentialsUnprotectedTitle, kCredentialsUnprotectedBody);
    if (!write_unprotected) return std::nullopt;
  }

  // config.json is only ever replaced by a record that reads back whole.
  auto temp_path = config_path;
  temp_path.replace_extension("json.tmp");
  if (!SettingsConfig::all_finite(copy) ||
      !files::write_private_file_atomically(config_path, SettingsConfig::serialize(copy), temp_path)) {
    log::error("settings", "failed to save config");
    return std::nullopt;
  }
  return written;
}

}  // namespace

}  // namespace marvokel::config
