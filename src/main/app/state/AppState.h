#pragma once

#include <memory>

#include "app/capture/CaptureGenerations.h"
#include "app/config/SettingsHandle.h"
#include "app/daemon/DaemonClient.h"

namespace marvokel::state {

// Copies of the three shared references every window and task may take.
struct Handles {
  std::shared_ptr<daemon::DaemonClient> daemon;
  std::shared_ptr<config::SettingsHandle> settings;
  std::shared_ptr<capture::CaptureGenerations> capture_generations;
};

// The app's long-lived shared objects, installed once at launch.
struct AppState {
  std::shared_ptr<daemon::DaemonClient> daemon;
  std::shared_ptr<config::SettingsHandle> settings;
  std::shared_ptr<capture::CaptureGenerations> capture_generations = std::make_shared<capture::CaptureGenerations>();
};

}  // namespace marvokel::state
