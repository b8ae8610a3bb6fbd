// The strict JSON reader and both writers: what reads must write, and what is
// written must read back as the same value.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "common/json/Json.h"
#include "common/json/LastWins.h"
#include "common/json/PrettyWriter.h"

using namespace marvokel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  std::vector<json::KeyPath> repeated;
  const auto noting = json::parse_noting_repeats(text, repeated);
  const auto last_wins = json::parse_last_wins(text);
  FUZZ_REQUIRE(noting.has_value() == last_wins.has_value());
  if (!last_wins) return 0;
  FUZZ_REQUIRE(*noting == *last_wins);

  const auto strict = json::parse_strict(text);
  // Only a repeated key tells the strict reader from the lenient one.
  FUZZ_REQUIRE(strict.has_value() == repeated.empty());
  const json::Json& value = *last_wins;
  if (strict) FUZZ_REQUIRE(*strict == value);

  // Nothing read holds a number that is not finite.
  FUZZ_REQUIRE(json::all_finite(value));
  const auto compact = json::write_compact(value);
  FUZZ_REQUIRE(compact.has_value());
  const auto compact_back = json::parse_strict(*compact);
  FUZZ_REQUIRE(compact_back.has_value() && *compact_back == value);
  const auto plain = json::write_compact(value, json::Solidus::plain);
  FUZZ_REQUIRE(plain.has_value());
  const auto plain_back = json::parse_strict(*plain);
  FUZZ_REQUIRE(plain_back.has_value() && *plain_back == value);

  const auto pretty_back = json::parse_strict(json::write_pretty(value));
  FUZZ_REQUIRE(pretty_back.has_value() && *pretty_back == value);
  return 0;
}
