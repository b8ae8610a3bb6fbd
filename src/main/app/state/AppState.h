#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "app/config/SettingsHandle.h"
#include "app/daemon/DaemonClient.h"
#include "common/json/Json.h"

namespace marvokel::state {

// A lock-protected ordered map handed out with the daemon client and the
// settings; what it holds is up to its users. Empty at launch.
struct SharedRecord {
  std::mutex mutex;
  std::map<std::string, json::Json> entries;  // guarded by mutex
};

// Copies of the three shared references every window and task may take.
struct Handles {
  std::shared_ptr<daemon::DaemonClient> daemon;
  std::shared_ptr<config::SettingsHandle> settings;
  std::shared_ptr<SharedRecord> shared;
};

// The app's long-lived shared objects, installed once at launch.
struct AppState {
  std::shared_ptr<daemon::DaemonClient> daemon;
  std::shared_ptr<config::SettingsHandle> settings;
  std::shared_ptr<SharedRecord> shared = std::make_shared<SharedRecord>();
};

}  // namespace marvokel::state
