#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

namespace marvokel::config {

class SaveChannel;
class SettingsStore;

// What loading the settings gives start-up, kept for the life of the
// process: the config file path, the shared store, the save lock, and the
// "config-writer" thread. Dropping it closes the writer's channel and waits
// for the thread, which first writes any change still pending.
class SettingsHandle {
 public:
  SettingsHandle(std::filesystem::path config_path, std::shared_ptr<SettingsStore> store,
                 std::shared_ptr<std::mutex> save_lock, std::shared_ptr<SaveChannel> channel, std::jthread writer);
  SettingsHandle(SettingsHandle&&) noexcept = default;
  SettingsHandle& operator=(SettingsHandle&&) = delete;
  ~SettingsHandle();

  const std::filesystem::path& config_path() const { return config_path_; }
  const std::shared_ptr<SettingsStore>& store() const { return store_; }
  const std::shared_ptr<std::mutex>& save_lock() const { return save_lock_; }

 private:
  std::filesystem::path config_path_;
  std::shared_ptr<SettingsStore> store_;
  std::shared_ptr<std::mutex> save_lock_;
  std::shared_ptr<SaveChannel> channel_;
  std::jthread writer_;
};

}  // namespace marvokel::config
