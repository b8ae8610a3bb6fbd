#include "app/config/SettingsStore.h"

#include <algorithm>

#include "app/config/SaveChannel.h"
#include "app/config/SettingsHandle.h"
#include "app/config/SettingsWriter.h"

namespace marvokel::config {

SettingsStore::SettingsStore(SettingsConfig settings, CredentialCache credentials, MasterKeySource master_key)
    : settings_(std::move(settings)), credentials_(std::move(credentials)), master_key_(master_key) {}

SettingsConfig SettingsStore::snapshot() const {
  std::shared_lock lock(mutex_);
  return settings_;
}

void SettingsStore::update(const std::function<void(SettingsConfig&)>& change) {
  {
    std::unique_lock lock(mutex_);
    change(settings_);
    ++changes_;
  }
  // Only after the store's lock is released.
  std::lock_guard lock(notifier_mutex_);
  if (notifier_) notifier_->send();
}

void SettingsStore::flush(const SettingsHandle& handle) {
  save_pending(*this, handle.config_path(), *handle.save_lock(), SettingsConfig::save, SaveRepeat::Once);
}

std::uint64_t SettingsStore::changes() const {
  std::shared_lock lock(mutex_);
  return changes_;
}

std::uint64_t SettingsStore::saved() const {
  std::shared_lock lock(mutex_);
  return saved_;
}

CredentialCache SettingsStore::credentials() const {
  std::shared_lock lock(mutex_);
  return credentials_;
}

std::optional<SettingsStore::PendingSave> SettingsStore::pending_save() const {
  std::shared_lock lock(mutex_);
  if (changes_ == saved_) return std::nullopt;
  return PendingSave{settings_, credentials_, changes_};
}

void SettingsStore::commit_save(std::uint64_t changes, CredentialCache credentials) {
  std::unique_lock lock(mutex_);
  credentials_ = std::move(credentials);
  saved_ = std::max(saved_, changes);
}

void SettingsStore::set_notifier(std::shared_ptr<SaveChannel> channel) {
  std::lock_guard lock(notifier_mutex_);
  notifier_ = std::move(channel);
}

void SettingsStore::clear_notifier() {
  std::lock_guard lock(notifier_mutex_);
  notifier_.reset();
}

}  // namespace marvokel::config
