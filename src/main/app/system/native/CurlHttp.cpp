#include <curl/curl.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "app/system/Http.h"
#include "common/text/Ascii.h"
#include "common/os/SharedLibrary.h"

namespace marvokel::http {
namespace {

constexpr const char* kUserAgent = "Marvokel";

// libcurl and what it brings (TLS, Kerberos, LDAP, SSH: some two dozen
// libraries) are loaded at the first request rather than at start, where the
// tray would wait for them.
struct CurlApi {
  os::SharedLibrary library;
  decltype(&::curl_global_init) global_init = nullptr;
  decltype(&::curl_easy_init) easy_init = nullptr;
  decltype(&::curl_easy_setopt) easy_setopt = nullptr;
  decltype(&::curl_easy_perform) easy_perform = nullptr;
  decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&::curl_easy_strerror) easy_strerror = nullptr;
  decltype(&::curl_slist_append) slist_append = nullptr;
  decltype(&::curl_slist_free_all) slist_free_all = nullptr;
};

std::expected<CurlApi, std::string> load_curl() {
  auto library = os::SharedLibrary::open("libcurl.so.4");
  if (!library) return std::unexpected(library.error());
  CurlApi api{.library = std::move(*library)};
  const auto& l = api.library;
  if (!l.bind(api.global_init, "curl_global_init") || !l.bind(api.easy_init, "curl_easy_init") ||
      !l.bind(api.easy_setopt, "curl_easy_setopt") || !l.bind(api.easy_perform, "curl_easy_perform") ||
      !l.bind(api.easy_getinfo, "curl_easy_getinfo") || !l.bind(api.easy_cleanup, "curl_easy_cleanup") ||
      !l.bind(api.easy_strerror, "curl_easy_strerror") || !l.bind(api.slist_append, "curl_slist_append") ||
      !l.bind(api.slist_free_all, "curl_slist_free_all")) {
    return std::unexpected("libcurl.so.4 lacks a function the HTTP client needs");
  }
  api.global_init(CURL_GLOBAL_DEFAULT);
  return api;
}

// Loaded once, on first use, from whichever thread asks first.
const std::expected<CurlApi, std::string>& loaded_curl() {
  static const std::expected<CurlApi, std::string> api = load_curl();
  return api;
}

// Only after loaded_curl() succeeded.
const CurlApi& curl() { return *loaded_curl(); }

struct EasyDeleter {
  void operator()(CURL* easy) const { curl().easy_cleanup(easy); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl().slist_free_all(list); }
};

struct Sink {
  std::string body{};
  std::size_t limit = 0;
  bool over_limit = false;
};

std::size_t write_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const std::size_t n = size * count;
  if (sink->body.size() + n > sink->limit) {
    sink->over_limit = true;
    return 0;  // makes curl stop with a write error
  }
  sink->body.append(data, n);
  return n;
}

// One configured request: the header list and the handle, the list declared
// first so that it outlives the handle.
struct Prepared {
  std::unique_ptr<curl_slist, ListDeleter> list{};
  std::unique_ptr<CURL, EasyDeleter> easy{};
};

std::expected<Prepared, std::string> prepare(const Request& request, char* error) {
  if (!loaded_curl()) return std::unexpected(loaded_curl().error());
  Prepared prepared;
  auto append = [&prepared](const std::string& line) {
    curl_slist* next = curl().slist_append(prepared.list.get(), line.c_str());
    if (next == nullptr) return false;
    (void)prepared.list.release();
    prepared.list.reset(next);
    return true;
  };
  bool has_content_type = false;
  for (const auto& [name, value] : request.headers) {
    // "Name;" is curl's form for a header sent with an empty value.
    if (!append(value.empty() ? fmt::format("{};", name) : fmt::format("{}: {}", name, value)))
      return std::unexpected("could not build the HTTP request");
    if (text::equals_ignoring_ascii_case(name, "content-type")) has_content_type = true;
  }
  // Curl adds these on its own to requests with a body; an empty value keeps
  // them out (a caller's own Content-Type stays).
  if (!append("Expect:")) return std::unexpected("could not build the HTTP request");
  if (!has_content_type && !append("Content-Type:")) return std::unexpected("could not build the HTTP request");

  prepared.easy.reset(curl().easy_init());
  if (!prepared.easy) return std::unexpected("could not create an HTTP request");
  CURL* h = prepared.easy.get();

  curl().easy_setopt(h, CURLOPT_URL, request.url.c_str());
  curl().easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl().easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl().easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
  curl().easy_setopt(h, CURLOPT_USERAGENT, kUserAgent);
  curl().easy_setopt(h, CURLOPT_HTTPHEADER, prepared.list.get());
  curl().easy_setopt(h, CURLOPT_ERRORBUFFER, error);
  if (request.follow_redirects) {
    curl().easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl().easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    curl().easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  }

  if (request.method == "HEAD") {
    curl().easy_setopt(h, CURLOPT_NOBODY, 1L);
  } else if (request.method == "GET" && request.body.empty()) {
    curl().easy_setopt(h, CURLOPT_HTTPGET, 1L);
  } else {
    curl().easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    curl().easy_setopt(h, CURLOPT_POSTFIELDS, request.body.empty() ? "" : request.body.data());
    curl().easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }
  return prepared;
}

// The host of an http(s) URL, without user, port, path or brackets.
std::string url_host(std::string_view url) {
  if (const auto scheme = url.find("://"); scheme != std::string_view::npos) url.remove_prefix(scheme + 3);
  url = url.substr(0, url.find_first_of("/?#"));
  if (const auto at = url.rfind('@'); at != std::string_view::npos) url.remove_prefix(at + 1);
  if (url.starts_with('[')) return std::string(url.substr(1, url.find(']') - 1));
  return std::string(url.substr(0, url.find(':')));
}

// The name after curl's "Could not resolve proxy: ", else `fallback`.
std::string named_in(std::string_view curl_text, std::string fallback) {
  const auto colon = curl_text.rfind(": ");
  if (colon == std::string_view::npos || colon + 2 >= curl_text.size()) return fallback;
  return std::string(curl_text.substr(colon + 2));
}

// What went wrong, said for the person reading it: curl's own texts ("Could
// not resolve host: ...", "SSL certificate problem: ...") name its internals.
std::string error_text(CURLcode code, const char* error, std::string_view url) {
  const std::string curl_text = error[0] != '\0' ? std::string(error) : curl().easy_strerror(code);
  const std::string host = url_host(url);
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
      return fmt::format("could not find the server {}: there is no network connection, or the name is wrong", host);
    case CURLE_COULDNT_RESOLVE_PROXY:
      return fmt::format("could not find the proxy server {}: there is no network connection, or the proxy "
                         "setting is wrong",
                         named_in(curl_text, "of the proxy setting"));
    case CURLE_COULDNT_CONNECT:
      return fmt::format("could not connect to {}: the server cannot be reached or refuses the connection", host);
    case CURLE_OPERATION_TIMEDOUT: return fmt::format("the request to {} timed out: no answer came in time", host);
    case CURLE_PEER_FAILED_VERIFICATION:
      return fmt::format("could not make a secure connection to {}: its certificate is not trusted", host);
    case CURLE_SSL_CONNECT_ERROR: return fmt::format("could not make a secure connection to {}", host);
    case CURLE_GOT_NOTHING: return fmt::format("{} closed the connection without an answer", host);
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR: return fmt::format("the connection to {} broke off", host);
    default: return curl_text;
  }
}

// The streamed response: headers of the latest response (a redirect starts
// a new list), the sink, and whether the sink has seen the head.
struct StreamState {
  CURL* easy = nullptr;
  const StreamSink* sink = nullptr;
  std::vector<std::pair<std::string, std::string>> headers{};
  bool head_sent = false;
  bool stopped = false;

  bool send_head() {
    if (head_sent) return true;
    head_sent = true;
    long status = 0;
    curl().easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    if (sink->on_head && !sink->on_head(status, headers)) stopped = true;
    return !stopped;
  }
};

std::size_t stream_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* state = static_cast<StreamState*>(user);
  const std::size_t n = size * count;
  std::string_view line(data, n);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.starts_with("HTTP/")) {
    state->headers.clear();
  } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    state->headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
  }
  return n;
}

std::size_t stream_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* state = static_cast<StreamState*>(user);
  const std::size_t n = size * count;
  if (!state->send_head()) return 0;
  if (state->sink->on_body && !state->sink->on_body(std::string_view(data, n))) {
    state->stopped = true;
    return 0;  // makes curl stop with a write error
  }
  return n;
}

}  // namespace

std::expected<Response, std::string> send(const Request& request) {
  char error[CURL_ERROR_SIZE] = {};
  auto prepared = prepare(request, error);
  if (!prepared) return std::unexpected(prepared.error());
  CURL* h = prepared->easy.get();
  Sink sink{.limit = request.max_response_bytes};
  curl().easy_setopt(h, CURLOPT_WRITEFUNCTION, &write_body);
  curl().easy_setopt(h, CURLOPT_WRITEDATA, &sink);

  const CURLcode code = curl().easy_perform(h);
  if (sink.over_limit)
    return std::unexpected(fmt::format("the response is larger than {} bytes", request.max_response_bytes));
  if (code != CURLE_OK) return std::unexpected(error_text(code, error, request.url));

  Response response;
  curl().easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.status);
  response.body = std::move(sink.body);
  return response;
}

std::expected<long, std::string> stream(const Request& request, const StreamSink& sink) {
  char error[CURL_ERROR_SIZE] = {};
  auto prepared = prepare(request, error);
  if (!prepared) return std::unexpected(prepared.error());
  CURL* h = prepared->easy.get();
  StreamState state{.easy = h, .sink = &sink};
  curl().easy_setopt(h, CURLOPT_BUFFERSIZE, 65536L);
  curl().easy_setopt(h, CURLOPT_HEADERFUNCTION, &stream_header);
  curl().easy_setopt(h, CURLOPT_HEADERDATA, &state);
  curl().easy_setopt(h, CURLOPT_WRITEFUNCTION, &stream_body);
  curl().easy_setopt(h, CURLOPT_WRITEDATA, &state);

  const CURLcode code = curl().easy_perform(h);
  if (state.stopped) return std::unexpected("the request was ended by its reader");
  if (code != CURLE_OK) return std::unexpected(error_text(code, error, request.url));
  if (!state.send_head()) return std::unexpected("the request was ended by its reader");
  long status = 0;
  curl().easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  return status;
}

}  // namespace marvokel::http
