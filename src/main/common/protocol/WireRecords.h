#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "common/json/Json.h"
#include "common/protocol/AnyCodable.h"

namespace marvokel::protocol {

struct ResponseError {
  std::string code;  // UPPER_SNAKE_CASE
  std::string message;

  friend bool operator==(const ResponseError&, const ResponseError&) = default;
};

struct Request {
  std::string id;
  std::string module;
  std::string method;
  std::optional<Params> params;  // absent and null both mean none
};

// Exactly one per request. "result" only on success, "error" only on failure.
struct Response {
  std::string id;
  bool success = false;
  std::optional<AnyCodable> result;
  std::optional<ResponseError> error;
};

// An unsolicited line: "event" is "<module>:<name>".
struct Event {
  std::string event;
  std::optional<AnyCodable> data;
};

Response successResponse(std::string id, std::optional<AnyCodable> result = std::nullopt);
Response errorResponse(std::string id, std::string code, std::string message);

// The answer to a line that is not a request. It goes to "unknown" even when
// the line's "id" can be read: such a line is never matched to a caller.
Response parseErrorResponse();

// One trimmed input line to a request: a JSON object with string "id",
// "module" and "method", and "params" an object, null or absent. Other keys
// are ignored. Anything else (a key given twice included) is no request.
std::optional<Request> parseRequest(std::string_view line);

json::Json toJson(const Request& request);
json::Json toJson(const Response& response);
json::Json toJson(const Event& event);

// The reading direction, for the daemon's peer: nothing when the object is
// not that record.
std::optional<Response> responseFromJson(const json::Json& value);
std::optional<Event> eventFromJson(const json::Json& value);

// A reply as the daemon's parent reads it, leniently so that a waiting
// caller always gets an answer: any object with a string "id" is a reply; it
// succeeds only when "success" is the boolean true (with "result", null when
// absent); otherwise its error takes "code" and "message" when they are
// strings, else "UNKNOWN" and "Unknown error".
struct Reply {
  std::string id;
  std::expected<json::Json, ResponseError> outcome;
};
std::optional<Reply> replyFromJson(const json::Json& value);

// One output line without its "\n", or why it cannot be written (a number
// that is not finite).
std::expected<std::string, std::string> encodeLine(const Response& response);
std::expected<std::string, std::string> encodeLine(const Event& event);

}  // namespace marvokel::protocol
