#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "app/config/SettingsConfig.h"

namespace marvokel::config {

class SaveChannel;
class SettingsStore;

// A burst of changes is written once it has been quiet this long.
inline constexpr std::chrono::milliseconds kSaveQuietPeriod{150};

// SettingsConfig::save, or a stand-in that tests wrap around it.
using SaveFunction = std::function<std::optional<CredentialCache>(
    const SettingsConfig&, const CredentialCache&, const MasterKeySource&, const std::filesystem::path&)>;

struct WriterOptions {
  std::chrono::milliseconds quiet_period = kSaveQuietPeriod;
  SaveFunction save;  // empty: SettingsConfig::save
};

enum class SaveRepeat { Once, UntilClean };

// Writes the store's pending state under the save lock. With UntilClean a
// change that arrived during a write is written right after it; a failed
// write is not retried.
void save_pending(SettingsStore& store, const std::filesystem::path& config_path, std::mutex& save_lock,
                  const SaveFunction& save, SaveRepeat repeat);

namespace settings {

// Body of the "config-writer" thread: waits for changes, lets a burst settle
// for one quiet period, writes, and ends when the channel is closed (after
// writing what was still pending).
void save_in_background(std::shared_ptr<SaveChannel> channel, std::filesystem::path config_path,
                        std::shared_ptr<SettingsStore> store, std::shared_ptr<std::mutex> save_lock,
                        WriterOptions options);

}  // namespace settings
}  // namespace marvokel::config
