#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>

#include "app/config/SettingsConfig.h"

namespace marvokel::config {

class SaveChannel;

// The process's current settings, shared by the UI thread, the writer
// thread and the quit sequence. Every change goes through update(), which
// counts it and wakes the writer; the record is dirty while changes differ
// from what the last successful save covered.
class SettingsStore {
 public:
  SettingsStore(SettingsConfig settings, CredentialCache credentials, MasterKeySource master_key);

  SettingsConfig snapshot() const;
  void update(const std::function<void(SettingsConfig&)>& change);
  // Writes a pending change now (the quit sequence); one attempt.
  void flush(const SettingsHandle& handle);

  std::uint64_t changes() const;
  std::uint64_t saved() const;
  CredentialCache credentials() const;
  const MasterKeySource& master_key() const { return master_key_; }

  // For the writers of config.json.
  struct PendingSave {
    SettingsConfig settings;
    CredentialCache credentials;
    std::uint64_t changes = 0;
  };
  // A copy of what must be written, or nothing when the record is clean.
  std::optional<PendingSave> pending_save() const;
  // Records a successful save of the state counted by `changes`.
  void commit_save(std::uint64_t changes, CredentialCache credentials);

  void set_notifier(std::shared_ptr<SaveChannel> channel);
  void clear_notifier();

 private:
  mutable std::shared_mutex mutex_;
  SettingsConfig settings_;
  CredentialCache credentials_;
  std::uint64_t changes_ = 0;
  std::uint64_t saved_ = 0;
  const MasterKeySource master_key_;

  std::mutex notifier_mutex_;
  std::shared_ptr<SaveChannel> notifier_;
};

}  // namespace marvokel::config
