#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "common/json/Json.h"
#include "common/text/Ascii.h"
#include "support/DaemonProcess.h"
#include "support/ScopedEnv.h"

namespace marvokel::test {

// A local HTTP server (tests/support/http_recorder.py) that answers every
// request with a scripted status and body and reports each request it got.
class HttpRecorder {
 public:
  struct Options {
    int status = 200;
    std::string body{};
    std::optional<std::string> s3_secret{};  // check AWS signatures with this key
    bool hang = false;                     // never answer; report the client closing
    std::optional<std::string> body_file{};       // the body is this file's content
    std::optional<std::string> content_length{};  // announced instead of the body's length
  };

  explicit HttpRecorder(const Options& options) : process_(argv(options)) {
    const auto line = process_.readLine();
    if (!line || !line->starts_with("port ")) throw std::runtime_error("the HTTP recorder did not start");
    port_ = std::stoi(line->substr(5));
  }

  int port() const { return port_; }
  // "http://127.0.0.1:<port>"
  std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }

  // The next request: method, path, headers ([name, value] pairs),
  // body_size, body_sha256, body (Base64, only up to 32 KiB) and, when
  // checking signatures, sigv4 {valid, ...}.
  json::Json next_request() { return process_.readJson(); }
  // The next line as the server wrote it (a request, or {"closed": path}
  // when a client gave up on an unanswered one), or none within `wait`.
  std::optional<std::string> next_line(std::chrono::milliseconds wait) { return process_.readLine(wait); }

  // The value of the first header of that name (ASCII case ignored).
  static std::optional<std::string> header(const json::Json& request, std::string_view name);

 private:
  static std::vector<std::string> argv(const Options& options) {
    std::vector<std::string> args{"/usr/bin/python3", std::string(MARVOKEL_TESTS_DIR) + "/support/http_recorder.py",
                                  "--status", std::to_string(options.status), "--body", options.body};
    if (options.s3_secret) {
      args.push_back("--s3-secret");
      args.push_back(*options.s3_secret);
    }
    if (options.hang) args.push_back("--hang");
    if (options.body_file) {
      args.push_back("--body-file");
      args.push_back(*options.body_file);
    }
    if (options.content_length) {
      args.push_back("--content-length");
      args.push_back(*options.content_length);
    }
    return args;
  }

  DaemonProcess process_;
  int port_ = 0;
};

// The HTTP client takes proxies from the environment; while alive, requests to
// the local recorder go to it directly.
struct DirectLocalRequests {
  ScopedEnv no_proxy{"no_proxy", "127.0.0.1"};
  ScopedEnv no_proxy_upper{"NO_PROXY", "127.0.0.1"};
};

inline std::optional<std::string> HttpRecorder::header(const json::Json& request, std::string_view name) {
  for (const auto& pair : request.at("headers")) {
    if (text::equals_ignoring_ascii_case(pair.at(0).get<std::string>(), name)) return pair.at(1).get<std::string>();
  }
  return std::nullopt;
}

}  // namespace marvokel::test
