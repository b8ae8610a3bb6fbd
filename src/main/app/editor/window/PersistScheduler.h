#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <QObject>
#include <QTimer>

#include "app/editor/window/PersistedEditorState.h"

// Stores an editor's document in its history entry a short while after a
// change: a newer request replaces a waiting one, so a burst of edits stores
// only the last state. The write itself runs on the background pool.
namespace marvokel::editor {

inline constexpr std::chrono::milliseconds kPersistDelay{500};

class PersistScheduler : public QObject {
  Q_OBJECT

 public:
  // `on_failed` runs on this thread when a write could not store the state.
  PersistScheduler(std::shared_ptr<EditorPersistence> persistence, std::function<void()> on_failed,
                   QObject* parent = nullptr);

  void set_delay(std::chrono::milliseconds delay) { delay_ = delay; }

  // Raises the generation and starts the delayed write, replacing (and so
  // cancelling) the one waiting.
  void schedule(std::string path, DocumentSnapshot snapshot);
  // Drops the waiting write, if any.
  void cancel();
  bool pending() const { return timer_.isActive(); }
  // Drops the waiting write and stores `snapshot` now, on this thread.
  bool write_now(const std::string& path, const DocumentSnapshot& snapshot);
  // Writes started and not yet finished.
  int running() const { return running_; }

 private:
  std::shared_ptr<EditorPersistence> persistence_;
  std::function<void()> on_failed_;
  std::chrono::milliseconds delay_ = kPersistDelay;
  QTimer timer_;
  std::string path_;
  DocumentSnapshot snapshot_;
  std::uint64_t generation_ = 0;
  int running_ = 0;
};

}  // namespace marvokel::editor
