#include "app/recording/RecordingShell.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "app/recording/RecordingControl.h"

#include "app/state/AppContext.h"
#include "app/state/ApplySettings.h"
#include "app/state/RecordingPhase.h"
#include "app/util/JobPool.h"
#include "app/windows/registry/WindowRegistry.h"
#include "common/log/Log.h"
#include "common/protocol/DaemonContract.h"

namespace marvokel::recording {

void sync_shell(state::AppContext& context) {
  const bool escape = registry::is_open(registry::WindowKind::RecordingControl) && !state::is_recording();
  if (context.actions.set_prerecording_escape) context.actions.set_prerecording_escape(escape);
  state::apply_settings(context);
}

void capture_end_overlay_session(state::AppContext& context) {
  // The outline flag stays: it is the recording capture switch's to clear
  // once the daemon took the outline down, which the end of the session
  // that showed it does not do.
  if (context.actions.end_overlay_session) context.actions.end_overlay_session();
}

void finish_recording_selection(bool ios_device_selected, state::AppContext& context) {
  if (ios_device_selected || !context.overlay_session.active) intents::recording_switch_done(context);
}

namespace {

std::int32_t rounded(double value) {
  if (std::isnan(value)) return 0;
  const double r = std::round(value);
  if (r <= double(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
  if (r >= double(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(r);
}

}  // namespace

void open_display_recording_panel(state::AppContext& context, const QRectF& bounds, std::uint32_t display_id) {
  RecordingControl::open_panel(context, {{rounded(bounds.x()), rounded(bounds.y()), rounded(bounds.width()),
                                          rounded(bounds.height())},
                                         display_id, std::nullopt, 0, std::nullopt, false});
}

bool outline_recording_target(std::uint64_t window_id, state::AppContext& context) {
  using Overlay = protocol::DaemonContract::RecordingOverlay;
  auto client = state::handles(context).daemon;
  if (!client) return false;
  QPointer<QObject> continuations(context.continuations.get());
  state::AppContext* ctx = &context;
  util::job_pool()->start([client, window_id, continuations, ctx] {
    json::Json params = json::Json::object();
    params["windowId"] = window_id;
    const auto running = client->check_running();
    auto reply = running ? client->request(Overlay::module, protocol::DaemonContract::rawValue<Overlay>(
                                                                Overlay::Method::showWindow),
                                           std::move(params))
                         : daemon::DaemonResult<json::Json>(std::unexpected(running.error()));
    const bool shown = reply.has_value();
    if (!shown)
      client->diagnostic(log::Level::error, fmt::format("[recording-overlay] failed to outline window {}", window_id));
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [continuations, ctx, shown] {
          if (continuations && shown) ctx->overlay_session.recording_outline_shown = true;
        },
        Qt::QueuedConnection);
  });
  return true;
}

}  // namespace marvokel::recording
