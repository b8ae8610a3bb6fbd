#include "app/editor/window/PersistScheduler.h"
#include "app/util/JobPool.h"

#include <QFutureWatcher>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace marvokel::editor {

PersistScheduler::PersistScheduler(std::shared_ptr<EditorPersistence> persistence, std::function<void()> on_failed,
                                   QObject* parent)
    : QObject(parent), persistence_(std::move(persistence)), on_failed_(std::move(on_failed)) {
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, [this] {
    ++running_;
    auto job = util::run_job(
        [persistence = persistence_, path = path_, snapshot = std::move(snapshot_), generation = generation_] {
          return PersistedEditorState::save_to_history(*persistence, path, snapshot, generation);
        });
    auto* watcher = new QFutureWatcher<bool>(this);
    connect(watcher, &QFutureWatcher<bool>::finished, this, [this, watcher] {
      --running_;
      const bool stored = watcher->result();
      watcher->deleteLater();
      if (!stored && on_failed_) on_failed_();
    });
    watcher->setFuture(job);
  });
}

void PersistScheduler::schedule(std::string path, DocumentSnapshot snapshot) {
  path_ = std::move(path);
  snapshot_ = std::move(snapshot);
  generation_ = persistence_->generation.fetch_add(1) + 1;
  timer_.start(delay_);
}

void PersistScheduler::cancel() { timer_.stop(); }

bool PersistScheduler::write_now(const std::string& path, const DocumentSnapshot& snapshot) {
  cancel();
  const std::uint64_t generation = persistence_->generation.fetch_add(1) + 1;
  return PersistedEditorState::save_to_history(*persistence_, path, snapshot, generation);
}

}  // namespace marvokel::editor
