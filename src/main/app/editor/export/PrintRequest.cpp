#include "app/editor/export/PrintRequest.h"

#include "app/daemon/DaemonClient.h"
#include "app/editor/export/PrintTask.h"
#include "app/editor/export/SnapshotEncoding.h"
#include "common/encoding/Base64.h"
#include "common/json/Json.h"

namespace marvokel::window {

json::Json print_params(std::span<const std::uint8_t> png) {
  json::Json params = json::Json::object();
  params["imageBase64"] = encoding::base64_encode(png);
  return params;
}

std::expected<void, std::string> send_print(daemon::DaemonClient& client, std::span<const std::uint8_t> png) {
  // Checked before the (large) Base64 text is built.
  if (auto running = client.check_running(); !running) return std::unexpected(running.error().text());
  auto reply = client.request(kPrintModule, kPrintMethod, print_params(png));
  if (!reply) return std::unexpected(reply.error().text());
  return {};
}

std::expected<void, std::string> print_request(editor::ExportSnapshot snapshot,
                                               std::shared_ptr<daemon::DaemonClient> client) {
  auto png = exporting::encode_image(std::move(snapshot), false);
  if (!png) return std::unexpected(png.error());
  if (!client) return std::unexpected(std::string("Daemon is not running"));
  return send_print(*client, *png);
}

}  // namespace marvokel::window
