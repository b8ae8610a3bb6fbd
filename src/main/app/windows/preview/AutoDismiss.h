#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

// The auto-dismiss rule of preview cards: when a timer may start, and what
// it does when its deadline has passed.
namespace marvokel::preview {

// While a card is blocked, its expired timer looks again after this long.
inline constexpr std::chrono::milliseconds kAutoDismissRecheck{250};

// The countdown for `seconds` from the settings; none for a negative, NaN,
// infinite or too large value, or one that rounds to zero nanoseconds.
std::optional<std::chrono::nanoseconds> auto_dismiss_duration(double seconds);

enum class DismissStep : std::uint8_t { Stop, Wait, Dismiss };

// What the check sees of the window and the card.
struct DismissView {
  bool window_occluded = false;
  bool card_found = false;
  bool generation_matches = false;
  bool keyboard_focus_in_key_window = false;
  bool waiting_on_card = false;  // loading, saving, transferring, deleting, copying or done check
  bool display_menu_open = false;
  bool hovered_in_window = false;  // card hovered and pointer over the window
  bool out_of_view = false;
};

DismissStep auto_dismiss_step(const DismissView& view);

}  // namespace marvokel::preview
