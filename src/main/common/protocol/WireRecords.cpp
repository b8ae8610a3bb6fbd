#include "common/protocol/WireRecords.h"

#include "common/json/LastWins.h"
#include "common/json/ReadErrors.h"

namespace marvokel::protocol {
namespace {

using json::Json;

std::optional<std::string> string_member(const Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// How many times the top level of the object in `line` names "id".
int top_level_ids(std::string_view line) {
  int count = 0;
  const Json::parser_callback_t count_ids = [&count](int depth, Json::parse_event_t event, Json& parsed) {
    if (event == Json::parse_event_t::key && depth == 1 && parsed == "id") ++count;
    return true;
  };
  [[maybe_unused]] const Json document = Json::parse(line, count_ids, false);
  return count;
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

RequestRejection unreadableRequest() { return {std::nullopt, "PARSE_ERROR", "Failed to parse request"}; }

Response rejectionResponse(const RequestRejection& rejection) {
  return errorResponse(rejection.id.value_or("unknown"), rejection.code, rejection.message);
}

std::expected<Request, RequestRejection> parseRequest(std::string_view line) {
  const RequestRejection unreadable = unreadableRequest();
  auto parsed = json::parse_strict(line);
  if (!parsed) {
    // A key given twice leaves the line unusable, but its id can still be
    // read as any JSON reader would, unless "id" itself is given twice.
    if (!parsed.error().starts_with("duplicate key ")) return std::unexpected(unreadable);
    auto lenient = json::parse_last_wins(line);
    auto id = lenient && lenient->is_object() ? string_member(*lenient, "id") : std::nullopt;
    // (Read again only once the lenient reading has shown the nesting to be within bounds.)
    if (!id || top_level_ids(line) != 1) return std::unexpected(unreadable);
    return std::unexpected(RequestRejection{std::move(id), "INVALID_REQUEST", parsed.error()});
  }
  if (!parsed->is_object()) return std::unexpected(unreadable);
  const Json& object = *parsed;
  auto id = string_member(object, "id");
  if (!id) return std::unexpected(unreadable);

  const auto field = [&](const char* key) -> std::expected<std::string, RequestRejection> {
    const auto it = object.find(key);
    if (it == object.end()) return std::unexpected(RequestRejection{id, "INVALID_REQUEST", json::missing_field(key)});
    if (!it->is_string()) {
      return std::unexpected(
          RequestRejection{id, "INVALID_REQUEST", std::string(key) + ": " + json::invalid_type(*it, "a string")});
    }
    return it->get<std::string>();
  };
  auto module = field("module");
  if (!module) return std::unexpected(std::move(module.error()));
  auto method = field("method");
  if (!method) return std::unexpected(std::move(method.error()));

  Request request{std::move(*id), std::move(*module), std::move(*method), std::nullopt};
  if (auto it = object.find("params"); it != object.end() && !it->is_null()) {
    if (!it->is_object()) {
      return std::unexpected(
          RequestRejection{request.id, "INVALID_PARAMS", "params: " + json::invalid_type(*it, "an object")});
    }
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
