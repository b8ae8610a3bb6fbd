// state.json: the steps of load_state on a text, then the state it gives
// written as save_state writes it, which must read back the same.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzCheck.h"
#include "app/editor/annotations/Annotation.h"
#include "app/windows/video_editor/model/StateFile.h"
#include "common/json/Json.h"
#include "common/json/LastWins.h"
#include "common/text/Utf8.h"

using namespace marvokel;

// Drawings carry annotations, whose sizes are measured with the editor's
// fonts; reading and writing a state measures nothing, and a measure here
// would pull in the whole text renderer. Reached, it fails the run.
const editor::TextMeasure& marvokel::annotations::default_text_measure() {
  FUZZ_REQUIRE(!"reading a state measures text");
  std::abort();
}

namespace {

std::optional<model::VideoEditorState> read_state(std::string_view text) {
  if (!text::is_valid_utf8(text)) return std::nullopt;
  auto value = json::parse_last_wins(text);
  if (!value) return std::nullopt;
  auto state = model::VideoEditorState::deserialize(*value);
  if (!state) {
    FUZZ_REQUIRE(!state.error().empty());
    return std::nullopt;
  }
  return std::move(*state);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto state = read_state(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!state) return 0;
  // save_state writes no state with a number that is not finite.
  if (!json::all_finite(model::VideoEditorState::serialize(*state))) return 0;
  const auto back = read_state(model::state_text(*state, true));
  FUZZ_REQUIRE(back && *back == *state);
  // Without a camera track the camera segments are left out; the rest stays.
  FUZZ_REQUIRE(read_state(model::state_text(*state, false)).has_value());
  return 0;
}
