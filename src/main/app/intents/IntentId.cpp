#include "app/intents/IntentId.h"

namespace marvokel::intents {

std::optional<IntentCode> intent_from_id(std::string_view id) {
  for (std::size_t code = 0; code < kIntentIds.size(); ++code)
    if (kIntentIds[code] == id) return static_cast<IntentCode>(code);
  return std::nullopt;
}

std::string_view intent_id(IntentCode code) { return kIntentIds.at(static_cast<std::size_t>(code)); }

bool activates(IntentCode code) {
  const auto bit = static_cast<std::uint32_t>(code);
  return bit >= 32 || (kNoActivationMask & (1u << bit)) == 0;
}

bool is_supported(IntentCode) { return true; }

}  // namespace marvokel::intents
