#include "app/config/SettingsWriter.h"


#include "app/config/SaveChannel.h"
#include "app/config/SettingsStore.h"
#include "common/thread/ThreadName.h"

namespace marvokel::config {

void save_pending(SettingsStore& store, const std::filesystem::path& config_path, std::mutex& save_lock,
                  const SaveFunction& save, SaveRepeat repeat) {
  std::lock_guard hold(save_lock);
  for (;;) {
    auto pending = store.pending_save();
    if (!pending) return;
    auto written = save(pending->settings, pending->credentials, store.master_key(), config_path);
    if (!written) return;
    store.commit_save(pending->changes, std::move(*written));
    if (repeat == SaveRepeat::Once) return;
  }
}

namespace settings {

void save_in_background(std::shared_ptr<SaveChannel> channel, std::filesystem::path config_path,
                        std::shared_ptr<SettingsStore> store, std::shared_ptr<std::mutex> save_lock,
                        WriterOptions options) {
  thread::set_current_name("config-writer");
  const SaveFunction save = options.save ? options.save : SaveFunction(SettingsConfig::save);
  while (channel->receive()) {
    // However many changes are waiting, one quiet period covers them all.
    while (channel->receive_within(options.quiet_period)) {
    }
    save_pending(*store, config_path, *save_lock, save, SaveRepeat::UntilClean);
  }
}

}  // namespace settings
}  // namespace marvokel::config
