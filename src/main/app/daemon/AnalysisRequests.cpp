#include "app/daemon/AnalysisRequests.h"

#include <string_view>

#include <fmt/format.h>

#include "app/daemon/DaemonRequests.h"
#include "common/json/Json.h"
#include "common/protocol/DaemonContract.h"

namespace marvokel::daemon {
namespace {

using json::Json;
namespace contract = protocol::DaemonContract;

Json image_params(const std::string& image_path) {
  Json params = Json::object();
  params["imagePath"] = image_path;
  return params;
}

DaemonResult<std::string> text_field(const Json& reply, std::string_view record, const char* key) {
  if (!reply.is_object())
    return std::unexpected(DaemonError::message(fmt::format("{}: expected an object", record)));
  auto it = reply.find(key);
  if (it == reply.end())
    return std::unexpected(DaemonError::message(fmt::format("{}: missing \"{}\"", record, key)));
  if (!it->is_string())
    return std::unexpected(DaemonError::message(fmt::format("{}: \"{}\" is not a string", record, key)));
  return it->get<std::string>();
}

}  // namespace

DaemonResult<OcrRecognizeResult> read_ocr_reply(const Json& reply) {
  auto text = text_field(reply, "ocr result", "text");
  if (!text) return std::unexpected(text.error());
  return OcrRecognizeResult{std::move(*text)};
}

DaemonResult<QrDetectResult> read_qr_reply(const Json& reply) {
  auto payload = text_field(reply, "qrcode result", "payload");
  if (!payload) return std::unexpected(payload.error());
  return QrDetectResult{std::move(*payload)};
}

DaemonResult<OcrRecognizeResult> recognize_text(DaemonClient& client, const std::string& image_path) {
  using C = contract::OCR;
  auto reply = blocking(client, C::module, contract::rawValue<C>(C::Method::recognize), image_params(image_path));
  if (!reply) return std::unexpected(reply.error());
  return read_ocr_reply(*reply);
}

DaemonResult<QrDetectResult> detect_qr_code(DaemonClient& client, const std::string& image_path) {
  using C = contract::QRCode;
  auto reply = blocking(client, C::module, contract::rawValue<C>(C::Method::detect), image_params(image_path));
  if (!reply) return std::unexpected(reply.error());
  return read_qr_reply(*reply);
}

Json timer_control_show_json(const TimerControlShow& show) {
  Json params = Json::object();
  params["x"] = show.x;
  params["y"] = show.y;
  params["duration"] = show.duration_s;
  params["color"] = show.color;
  params["foregroundColor"] = show.foreground_color;
  return params;
}

DaemonResult<void> show_timer_control(DaemonClient& client, const TimerControlShow& show) {
  using C = contract::TimerControl;
  auto reply = blocking(client, C::module, contract::rawValue<C>(C::Method::show), timer_control_show_json(show));
  if (!reply) return std::unexpected(reply.error());
  return {};
}

DaemonResult<void> hide_timer_control(DaemonClient& client) {
  using C = contract::TimerControl;
  if (!client.is_running()) return {};
  auto reply = client.request(C::module, contract::rawValue<C>(C::Method::hide));
  if (!reply) return std::unexpected(reply.error());
  return {};
}

}  // namespace marvokel::daemon
