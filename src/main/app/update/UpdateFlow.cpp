#include "app/update/UpdateFlow.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <memory>

#include <fmt/format.h>

#include "app/state/AppContext.h"
#include "app/state/ApplySettings.h"
#include "app/update/Download.h"
#include "app/update/Install.h"
#include "app/update/ReleaseCheck.h"
#include "app/update/UpdateBuild.h"
#include "app/util/JobPool.h"
#include "app/windows/registry/WindowRegistry.h"
#include "common/text/Utf8.h"

namespace marvokel::update {
namespace {

// Posts `then` to the UI thread, where it runs unless `guard` is gone by then.
// The guard is read on the UI thread only: the context may be destroyed
// while a worker is between looking at it and posting to it. The application
// object outlives every context (and its pool waits for the workers).
template <typename Then>
void post_guarded(const QPointer<QObject>& guard, Then then) {
  QObject* app = QCoreApplication::instance();
  if (app == nullptr) return;
  QMetaObject::invokeMethod(
      app,
      [guard, then = std::move(then)]() mutable {
        if (guard) then();
      },
      Qt::QueuedConnection);
}

// Runs `work` on the pool and `done(result)` on the UI thread, unless the
// context's continuations are gone by then.
template <typename Work, typename Done>
void run_then(state::AppContext& context, Work work, Done done) {
  QPointer<QObject> guard = context.continuations.get();
  (void)util::run_job([work = std::move(work), done = std::move(done), guard]() mutable {
    post_guarded(guard, [done = std::move(done), result = work()]() mutable { done(std::move(result)); });
  });
}

void settings_window_redraw() {
  if (const auto handle = registry::window_handle(registry::WindowKind::Settings))
    if (auto* view = handle->view<UpdateStatusView>()) view->update_status_changed();
}

void schedule_next(state::AppContext& context, std::chrono::milliseconds delay, std::chrono::milliseconds interval,
                   ReleaseCheckJob job) {
  QTimer::singleShot(delay, context.continuations.get(), [&context, interval, job] {
    // A refused gate counts as a finished check: the next one comes an interval later.
    const bool started = check_for_updates(context, job, [&context, interval, job] {
      schedule_next(context, interval, interval, job);
    });
    if (!started) schedule_next(context, interval, interval, job);
  });
}

}  // namespace

UpdateStatus status(const state::AppContext& context) {
  return context.update_state ? context.update_state->status() : UpdateStatus{};
}

void refresh_tray_summary(state::AppContext& context) {
  if (context.update_state && context.update_state->refresh_tray_summary()) state::apply_settings(context);
}

void notify_changed(state::AppContext& context) {
  refresh_tray_summary(context);
  settings_window_redraw();
}

void apply_check_result(state::AppContext& context, UpdateStatus result) {
  if (context.update_state) context.update_state->set_status(std::move(result));
  notify_changed(context);
  start_download(context);
}

bool begin_check(state::AppContext& context) {
  if (!context.update_state) return false;
  return context.update_state->with_status([](UpdateStatus& status) {
    if (!check_allowed(status)) return false;
    status = UpdateStatus::of(UpdateStatus::Kind::Checking);
    return true;
  });
}

UpdateStatus current_version() { return check_latest_release(build::kAppVersion); }

bool check_for_updates(state::AppContext& context, ReleaseCheckJob job, std::function<void()> done) {
  if (!begin_check(context)) return false;
  run_then(context, std::move(job), [&context, done = std::move(done)](UpdateStatus result) {
    apply_check_result(context, std::move(result));
    if (done) done();
  });
  return true;
}

bool periodic_checks_wanted(const std::optional<std::filesystem::path>& executable, const char* dev_version) {
  if (executable && installed_bundle(*executable)) return true;
  return dev_version != nullptr && !text::trim_unicode_whitespace(dev_version).empty();
}

void start_periodic_checks(state::AppContext& context, std::chrono::milliseconds first,
                           std::chrono::milliseconds interval, ReleaseCheckJob job) {
  schedule_next(context, first, interval, std::move(job));
}

void start_download(state::AppContext& context) {
  if (!context.update_state) return;
  std::optional<DownloadJob> job = context.update_state->with_status([&](UpdateStatus& status) -> std::optional<DownloadJob> {
    if (status.kind != UpdateStatus::Kind::Available) return std::nullopt;
    DownloadJob next = download_job(status, context.update_state);
    UpdateStatus downloading = UpdateStatus::of(UpdateStatus::Kind::Downloading);
    downloading.version = status.version;
    downloading.notes = status.notes;
    downloading.signature = status.signature;
    status = std::move(downloading);
    return next;
  });
  if (!job) return;
  refresh_tray_summary(context);

  // The progress signal holds at most one pending wake-up; the watcher
  // redraws while the status still says Downloading.
  auto pending = std::make_shared<std::atomic<bool>>(false);
  QPointer<QObject> guard = context.continuations.get();
  job->progress_signal = [pending, guard, &context] {
    if (pending->exchange(true)) return;
    post_guarded(guard, [pending, &context] {
      pending->store(false);
      if (status(context).kind == UpdateStatus::Kind::Downloading) notify_changed(context);
    });
  };
  run_then(
      context,
      [job = std::move(*job)]() -> std::pair<DownloadJob, std::expected<std::filesystem::path, std::string>> {
        auto place = default_download_place();
        if (!place) return {job, std::unexpected(place.error())};
        return {job, download_installer(job, *place)};
      },
      [&context](std::pair<DownloadJob, std::expected<std::filesystem::path, std::string>> outcome) {
        const auto& [finished, result] = outcome;
        UpdateStatus next;
        if (result) {
          next.kind = UpdateStatus::Kind::Ready;
          next.version = finished.version;
          next.notes = finished.notes;
          next.signature = finished.signature;
          next.installer_path = *result;
        } else {
          next = UpdateStatus::failed(result.error());
        }
        context.update_state->set_status(std::move(next));
        notify_changed(context);
      });
}

void install(state::AppContext& context) { install(context, default_install_environment()); }

void install(state::AppContext& context, InstallEnvironment environment) {
  // One installation at a time; a second press while the archive is being
  // unpacked does nothing. UI thread only.
  static bool installing = false;
  if (installing) return;
  installing = true;
  auto shared = std::make_shared<const InstallEnvironment>(std::move(environment));
  run_then(
      context, [status = status(context), shared] { return prepare_install(status, *shared); },
      [&context, shared](PreparedInstall prepared) {
        installing = false;
        const InstallResult result = hand_over(prepared, *shared);
        if (result.outcome != InstallOutcome::Failed) return;
        if (context.update_state) context.update_state->set_status(UpdateStatus::failed(result.message));
        settings_window_redraw();
      });
}

}  // namespace marvokel::update
