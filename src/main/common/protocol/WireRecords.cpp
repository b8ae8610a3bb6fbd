#include "common/protocol/WireRecords.h"

#include "common/protocol/ErrorCodes.h"

namespace marvokel::protocol {
namespace {

using json::Json;

std::optional<std::string> string_member(const Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

Params params_from(const Json& object) {
  Params params;
  for (const auto& [key, value] : object.items()) params.insert_or_assign(key, AnyCodable(value));
  return params;
}

}  // namespace

Response successResponse(std::string id, std::optional<AnyCodable> result) {
  return Response{std::move(id), true, std::move(result), std::nullopt};
}

Response errorResponse(std::string id, std::string code, std::string message) {
  return Response{std::move(id), false, std::nullopt, ResponseError{std::move(code), std::move(message)}};
}

Response parseErrorResponse() { return errorResponse("unknown", error_code::kParseError, "Failed to parse request"); }

std::optional<Request> parseRequest(std::string_view line) {
  auto parsed = json::parse_strict(line);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const Json& object = *parsed;
  auto id = string_member(object, "id");
  auto module = string_member(object, "module");
  auto method = string_member(object, "method");
  if (!id || !module || !method) return std::nullopt;

  Request request{std::move(*id), std::move(*module), std::move(*method), std::nullopt};
  if (auto it = object.find("params"); it != object.end() && !it->is_null()) {
    if (!it->is_object()) return std::nullopt;
    request.params = params_from(*it);
  }
  return request;
}

Json toJson(const Request& request) {
  Json out = {{"id", request.id}, {"module", request.module}, {"method", request.method}};
  if (request.params) {
    Json params = Json::object();
    for (const auto& [key, value] : *request.params) params[key] = value.value();
    out["params"] = std::move(params);
  }
  return out;
}

Json toJson(const Response& response) {
  Json out = {{"id", response.id}, {"success", response.success}};
  if (response.result) out["result"] = response.result->value();
  if (response.error) out["error"] = {{"code", response.error->code}, {"message", response.error->message}};
  return out;
}

Json toJson(const Event& event) {
  Json out = {{"event", event.event}};
  if (event.data) out["data"] = event.data->value();
  return out;
}

std::optional<Response> responseFromJson(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  auto id = string_member(value, "id");
  auto success = value.find("success");
  if (!id || success == value.end() || !success->is_boolean()) return std::nullopt;
  Response response{std::move(*id), success->get<bool>(), std::nullopt, std::nullopt};
  if (auto it = value.find("result"); it != value.end() && !it->is_null()) response.result = AnyCodable(*it);
  if (auto it = value.find("error"); it != value.end() && !it->is_null()) {
    if (!it->is_object()) return std::nullopt;
    auto code = string_member(*it, "code");
    auto message = string_member(*it, "message");
    if (!code || !message) return std::nullopt;
    response.error = ResponseError{std::move(*code), std::move(*message)};
  }
  return response;
}

std::optional<Event> eventFromJson(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  auto name = string_member(value, "event");
  if (!name) return std::nullopt;
  Event event{std::move(*name), std::nullopt};
  if (auto it = value.find("data"); it != value.end() && !it->is_null()) event.data = AnyCodable(*it);
  return event;
}

std::optional<Reply> replyFromJson(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  auto id = string_member(value, "id");
  if (!id) return std::nullopt;
  if (auto success = value.find("success"); success != value.end() && success->is_boolean() && success->get<bool>()) {
    auto result = value.find("result");
    return Reply{std::move(*id), result == value.end() ? Json(nullptr) : *result};
  }
  ResponseError error{"UNKNOWN", "Unknown error"};
  if (auto it = value.find("error"); it != value.end() && it->is_object()) {
    if (auto code = string_member(*it, "code")) error.code = std::move(*code);
    if (auto message = string_member(*it, "message")) error.message = std::move(*message);
  }
  return Reply{std::move(*id), std::unexpected(std::move(error))};
}

std::expected<std::string, std::string> encodeLine(const Response& response) {
  return json::write_compact(toJson(response));
}

std::expected<std::string, std::string> encodeLine(const Event& event) { return json::write_compact(toJson(event)); }

}  // namespace marvokel::protocol
