// config.json: a record that reads must be written so that it reads back
// the same; a file of the app's that it cannot read would reset the user's
// settings.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzCheck.h"
#include "app/config/SettingsConfig.h"

using namespace marvokel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto record = config::SettingsConfig::deserialize(text);
  if (!record) {
    FUZZ_REQUIRE(!record.error().empty());
    return 0;
  }
  // Such a record is never saved.
  if (!config::SettingsConfig::all_finite(*record)) return 0;
  const auto back = config::SettingsConfig::deserialize(config::SettingsConfig::serialize(*record));
  FUZZ_REQUIRE(back.has_value() && *back == *record);
  return 0;
}
