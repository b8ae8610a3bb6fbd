// When a card's countdown may start and what an expired countdown does.
#include "app/windows/preview/AutoDismiss.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace marvokel::preview {
namespace {

using namespace std::chrono_literals;

TEST(AutoDismissDuration, OnlyFinitePositiveValuesThatLastANanosecondGiveATimer) {
  struct Case {
    double seconds;
    std::optional<std::chrono::nanoseconds> expected;
  };
  const std::vector<Case> cases = {
      {10, 10s},
      {0.25, 250ms},
      {1e-9, 1ns},
      {0, std::nullopt},
      {0.0000000004, std::nullopt},  // rounds to zero nanoseconds
      {-1, std::nullopt},
      {std::nan(""), std::nullopt},
      {std::numeric_limits<double>::infinity(), std::nullopt},
      {18446744073709551616.0, std::nullopt},  // 2^64 seconds
  };
  for (const auto& c : cases) EXPECT_EQ(auto_dismiss_duration(c.seconds), c.expected) << c.seconds;
}

TEST(AutoDismissStep, BlockedCardsWaitAndGoneOrHiddenOnesStop) {
  DismissView idle;
  idle.card_found = true;
  idle.generation_matches = true;
  EXPECT_EQ(auto_dismiss_step(idle), DismissStep::Dismiss);

  struct Case {
    const char* name;
    void (*change)(DismissView&);
    DismissStep expected;
  };
  const std::vector<Case> cases = {
      {"occluded window", [](DismissView& v) { v.window_occluded = true; }, DismissStep::Stop},
      {"card gone", [](DismissView& v) { v.card_found = false; }, DismissStep::Stop},
      {"newer timer", [](DismissView& v) { v.generation_matches = false; }, DismissStep::Stop},
      {"busy card", [](DismissView& v) { v.waiting_on_card = true; }, DismissStep::Wait},
      {"menu open", [](DismissView& v) { v.display_menu_open = true; }, DismissStep::Wait},
      {"pointer on card", [](DismissView& v) { v.hovered_in_window = true; }, DismissStep::Wait},
      {"keyboard focus", [](DismissView& v) { v.keyboard_focus_in_key_window = true; }, DismissStep::Wait},
      {"scrolled out of view", [](DismissView& v) { v.out_of_view = true; }, DismissStep::Stop},
      {"out of view beats blocked",
       [](DismissView& v) {
         v.out_of_view = true;
         v.hovered_in_window = true;
       },
       DismissStep::Stop},
  };
  for (const auto& c : cases) {
    DismissView view = idle;
    c.change(view);
    EXPECT_EQ(auto_dismiss_step(view), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace marvokel::preview
