#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "app/history_store/HistoryStore.h"

// What the editor does once its screenshot's deletion was confirmed and run.
namespace marvokel::window {

struct DeleteToast {
  std::string title;
  std::string body;
  // Posted after the window's update (the plain "Screenshot deleted" toast).
  bool after_update = false;
};

struct DeleteFollowUp {
  bool close_editor = false;
  std::optional<DeleteToast> toast;
};

// The follow-up for the outcome of removing `path` from the history.
// History warnings show whatever `show_deletion_notifications` says; a plain
// deletion shows the file name only with it on.
DeleteFollowUp delete_follow_up(const history_store::HistoryDeleteOutcome& outcome,
                                const std::filesystem::path& path, bool show_deletion_notifications);

}  // namespace marvokel::window
