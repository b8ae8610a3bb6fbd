#include "app/config/SettingsHandle.h"

#include "app/config/SaveChannel.h"
#include "app/config/SettingsStore.h"

namespace marvokel::config {

SettingsHandle::SettingsHandle(std::filesystem::path config_path, std::shared_ptr<SettingsStore> store,
                               std::shared_ptr<std::mutex> save_lock, std::shared_ptr<SaveChannel> channel,
                               std::jthread writer)
    : config_path_(std::move(config_path)),
      store_(std::move(store)),
      save_lock_(std::move(save_lock)),
      channel_(std::move(channel)),
      writer_(std::move(writer)) {}

SettingsHandle::~SettingsHandle() {
  if (!channel_) return;  // moved from
  store_->clear_notifier();
  channel_->close();
  if (writer_.joinable()) writer_.join();
}

}  // namespace marvokel::config
