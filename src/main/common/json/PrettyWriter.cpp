#include "common/json/PrettyWriter.h"

namespace marvokel::json {

std::string write_pretty(const Json& value) {
  // nlohmann's indented dump already has exactly this shape: ", " never
  // appears, floats get ".0" when they look integral, NaN and infinities
  // become null.
  return value.dump(2, ' ', false, Json::error_handler_t::replace);
}

}  // namespace marvokel::json
