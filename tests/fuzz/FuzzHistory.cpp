// history.json: an index that reads must write, and read back the same.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzCheck.h"
#include "app/history_store/HistoryFile.h"

using namespace marvokel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto items = history_store::parse_items(text);
  if (!items) {
    FUZZ_REQUIRE(!items.error().empty());
    return 0;
  }
  const auto back = history_store::parse_items(history_store::serialize_items(*items));
  FUZZ_REQUIRE(back.has_value() && *back == *items);
  return 0;
}
