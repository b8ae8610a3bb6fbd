#include "app/capture/FreezeRequests.h"

#include <fmt/format.h>

#include "app/util/JobPool.h"
#include "app/capture/CaptureGenerations.h"
#include "app/config/SettingsStore.h"
#include "app/daemon/DaemonClient.h"
#include "app/state/AppContext.h"
#include "common/json/Json.h"
#include "common/log/Log.h"
#include "common/protocol/DaemonContract.h"

namespace marvokel::capture {
namespace {

namespace contract = protocol::DaemonContract;
using Freeze = contract::FreezeScreen;

std::string_view method(Freeze::Method m) { return contract::rawValue<Freeze>(m); }

}  // namespace

std::optional<std::string> freeze_request(daemon::DaemonClient& client) {
  if (auto running = client.check_running(); !running) return running.error().text();
  auto reply = client.request(Freeze::module, method(Freeze::Method::freeze), json::Json::object());
  if (!reply) return reply.error().text();
  const json::Json& result = *reply;
  if (!result.is_object() || !result.contains("frozen") || result["frozen"] != json::Json(true))
    return std::string(kScreenFreezingUnavailable);
  return std::nullopt;
}

bool release_frozen_screen(daemon::DaemonClient& client) {
  if (!client.is_running()) return true;
  auto reply = client.request(Freeze::module, method(Freeze::Method::release), json::Json::object());
  if (!reply) {
    client.diagnostic(log::Level::error,
                      fmt::format("[freeze] failed to release the frozen displays: {}", reply.error().text()));
    return false;
  }
  return true;
}

void prewarm_freeze(daemon::DaemonClient& client) {
  if (!client.is_running()) return;
  auto reply = client.request(Freeze::module, method(Freeze::Method::prewarm), json::Json::object());
  if (!reply) client.diagnostic(log::Level::warning, fmt::format("[freeze] prewarm failed: {}", reply.error().text()));
}

void prewarm_freeze_on_launch(state::AppContext& context) {
  if (context.desktop_icons->disabled()) return;
  const auto handles = state::handles(context);
  if (!handles.daemon || !handles.settings) return;
  if (!handles.settings->store()->snapshot().screenshot.freeze_screen) return;
  // A freeze already asked for (a shortcut pressed while the daemon started)
  // does the same work and needs the daemon to itself.
  if (handles.capture_generations && handles.capture_generations->issued() > 0) return;
  (void)util::run_job([client = handles.daemon] { prewarm_freeze(*client); });
}

}  // namespace marvokel::capture
