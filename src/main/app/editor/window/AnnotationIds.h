#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Ids of new annotations: "ann-" and a counter that continues from the
// largest such number already in the document.
namespace marvokel::window {

// N for an id "ann-N" whose N is an unsigned 32-bit decimal (a leading "+"
// is accepted), else none.
std::optional<std::uint32_t> annotation_id_number(std::string_view id);

// "ann-{}" of a counter value.
std::string format_annotation_id(std::uint32_t value);

// The largest numbered id among `ids` (anything iterable of texts), else 0.
template <typename Ids>
std::uint32_t id_counter_from(const Ids& ids) {
  std::uint32_t counter = 0;
  for (const auto& id : ids) {
    if (auto n = annotation_id_number(id); n && *n > counter) counter = *n;
  }
  return counter;
}

}  // namespace marvokel::window
