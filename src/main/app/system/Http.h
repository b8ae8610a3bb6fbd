#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A blocking HTTP(S) client for the few requests the app makes: one request,
// one answer, run on a background thread. TLS certificates are verified and
// proxies come from the environment (http_proxy, https_proxy, no_proxy).
// Only http and https URLs are accepted; redirects are followed only when the
// request asks, else a 3xx answer comes back as it is. Every status, 4xx and 5xx included, is a
// response; only a request that gets no answer is an error.
namespace marvokel::http {

inline constexpr std::size_t kDefaultMaxResponseBytes = 10 * 1024 * 1024;

struct Request {
  std::string method = "GET";  // "HEAD" sends no body and reads none
  std::string url{};
  std::vector<std::pair<std::string, std::string>> headers{};  // sent in this order
  std::string_view body{};  // not owned; must outlive the call
  std::chrono::milliseconds timeout{30'000};  // the whole exchange
  // A longer response body ends the request as a failure.
  std::size_t max_response_bytes = kDefaultMaxResponseBytes;
  // Follow up to ten redirects (release downloads live behind one).
  bool follow_redirects = false;
};

struct Response {
  long status = 0;
  std::string body{};
};

// The client's own error text when no response arrived (no connection,
// time limit, TLS failure, body over the limit, unsupported URL).
std::expected<Response, std::string> send(const Request& request);

// A response read as it arrives, for bodies too large to hold at once
// (max_response_bytes does not apply).
struct StreamSink {
  // Once, with the final response's status and headers (names as sent),
  // before any of its body; false ends the request.
  std::function<bool(long status, const std::vector<std::pair<std::string, std::string>>& headers)> on_head;
  // Each piece of the body as it is read (at most 64 KiB); false ends the
  // request.
  std::function<bool(std::string_view piece)> on_body;
};

// The final status once the whole body went through the sink; the client's
// error text when no complete response arrived or the sink ended the request
// (the sink keeps its own reason).
std::expected<long, std::string> stream(const Request& request, const StreamSink& sink);

}  // namespace marvokel::http
