// The daemon's standard input: bytes split into lines (in any chunks), each
// line read as a request, and its parameters read by every kind of check the
// modules use.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "common/json/Json.h"
#include "common/protocol/WireRecords.h"
#include "daemon/core/RequestParams.h"
#include "daemon/core/StdinReader.h"

using namespace marvokel;
using daemon::RequestParams;

namespace {

// Far below the daemon's, so that lines past it come up in inputs of the
// fuzzer's sizes.
constexpr std::size_t kLineLimit = 512;

std::vector<text::LineSplitter::Line> split(std::string_view bytes, std::size_t chunk) {
  text::LineSplitter splitter(kLineLimit);
  std::vector<text::LineSplitter::Line> lines;
  for (std::size_t at = 0; at < bytes.size(); at += chunk) {
    for (auto& line : splitter.feed(bytes.substr(at, chunk))) lines.push_back(std::move(line));
  }
  if (auto rest = splitter.finish()) lines.push_back(std::move(*rest));
  return lines;
}

constexpr std::array<std::string_view, 3> kChoices = {"png", "jpeg", ""};

// One read of `key` with each check, every one on a reader of its own (a
// refusal stops the reads after it), and what a passing read promises.
void read_member(const protocol::Params& members, const std::string& key, const std::string& prefix, int depth) {
  {
    RequestParams p(members, prefix);
    const auto v = p.integer(key, {.low = 1, .high = 2147483647});
    FUZZ_REQUIRE(!v || (*v >= 1 && *v <= 2147483647));
    FUZZ_REQUIRE(p.ok() || !p.error()->empty());
  }
  {
    RequestParams p(members, prefix);
    const auto v = p.integer(key, {.low = -5, .high = 5, .truncate = true}, {.required = true});
    FUZZ_REQUIRE(!v || (*v >= -5 && *v <= 5));
    FUZZ_REQUIRE(v.has_value() == p.ok());
  }
  {
    RequestParams p(members, prefix);
    const auto v = p.number(key, {.low = 0, .high = 1, .aboveLow = true});
    FUZZ_REQUIRE(!v || (std::isfinite(*v) && *v > 0 && *v <= 1));
  }
  {
    RequestParams p(members, prefix);
    const auto v = p.number(key, {}, {.nullIsValue = true});
    FUZZ_REQUIRE(!v || !std::isnan(*v));
  }
  {
    RequestParams p(members, prefix);
    (void)p.flag(key, RequestParams::fixed("bad flag", true));
    FUZZ_REQUIRE(p.ok() || *p.error() == "bad flag");
  }
  {
    RequestParams p(members, prefix);
    const auto v = p.text(key, {.nonEmpty = true});
    FUZZ_REQUIRE(!v || !v->empty());
  }
  {
    RequestParams p(members, prefix);
    const auto v = p.path(key);
    FUZZ_REQUIRE(!v || (v->starts_with('/') && v->find('\0') == std::string::npos));
  }
  {
    RequestParams p(members, prefix);
    const auto v = p.choice(key, kChoices);
    FUZZ_REQUIRE(!v || *v == "png" || *v == "jpeg" || v->empty());
  }
  {
    RequestParams p(members, prefix);
    const auto v = p.integers(key, {.low = 0, .high = 10}, true);
    FUZZ_REQUIRE(!v || !v->empty());
    if (v)
      for (const auto n : *v) FUZZ_REQUIRE(n >= 0 && n <= 10);
  }
  {
    RequestParams p(members, prefix);
    const auto v = p.choices(key, kChoices, false);
    if (v)
      for (const auto& c : *v) FUZZ_REQUIRE(c == "png" || c == "jpeg" || c.empty());
  }
  {
    RequestParams p(members, prefix);
    const auto v = p.object(key);
    if (v && depth < 3)
      for (const auto& [inner, value] : *v) read_member(*v, inner, prefix + key + ".", depth + 1);
    if (p.ok()) p.refuseValue(key, "a colour");
    FUZZ_REQUIRE(!p.ok());
  }
}

bool same_request(const protocol::Request& a, const protocol::Request& b) {
  return a.id == b.id && a.module == b.module && a.method == b.method && a.params == b.params;
}

void read_params(const protocol::Request& request) {
  RequestParams whole(request.params);
  FUZZ_REQUIRE(whole.ok());
  if (!request.params) {
    FUZZ_REQUIRE(!whole.has("x") && !whole.present("x"));
    return;
  }
  for (const auto& [key, value] : *request.params) {
    FUZZ_REQUIRE(whole.present(key));
    FUZZ_REQUIRE(whole.has(key) == !value.isNull());
    read_member(*request.params, key, "", 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto lines = split(bytes, bytes.size() + 1);
  // However the input arrives, the same lines come out.
  FUZZ_REQUIRE(split(bytes, 7) == lines);
  FUZZ_REQUIRE(split(bytes, 1) == lines);

  for (const auto& line : lines) {
    if (!line) continue;
    const auto outcome = daemon::classifyLine(*line);
    if (outcome.kind != daemon::LineOutcome::Kind::request) continue;
    const protocol::Request& request = *outcome.request;
    // A request written back reads as the same request.
    const auto written = json::write_compact(protocol::toJson(request));
    FUZZ_REQUIRE(written.has_value());
    const auto back = protocol::parseRequest(*written);
    FUZZ_REQUIRE(back && same_request(*back, request));
    read_params(request);
  }
  return 0;
}
