#include "app/editor/canvas/BackdropPredicates.h"

#include <gtest/gtest.h>

namespace marvokel::editor {
namespace {

project::WallpaperSettings settings(auto change) {
  project::WallpaperSettings s;
  s.window_frame.style = "none";
  change(s);
  return s;
}

TEST(BackdropPredicates, Table) {
  struct Case {
    const char* name;
    project::WallpaperSettings s;
    bool backdrop, backdrop_skip, frame_layer;
  };
  const std::vector<Case> cases = {
      {"nothing set", settings([](auto&) {}), false, false, false},
      {"padding", settings([](auto& s) { s.padding = 10; }), true, true, true},
      {"gradient", settings([](auto& s) { s.gradient = project::GradientOption{"sunset", {"#f97316", "#db2777"}, 135}; }),
       true, true, true},
      {"corners only", settings([](auto& s) { s.corners = 8; }), true, true, false},
      {"shadow only", settings([](auto& s) { s.shadow = 40; }), true, true, true},
      {"balance alone", settings([](auto& s) { s.balance = true; }), true, false, false},
      {"balance with a frame theme", settings([](auto& s) { s.balance = true, s.window_frame.style = "macos-dark"; }),
       true, true, false},
      {"balance with corners", settings([](auto& s) { s.balance = true, s.corners = 4; }), true, false, true},
      {"inset", settings([](auto& s) { s.inset = 6; }), true, true, true},
      {"inset with corners", settings([](auto& s) { s.inset = 6, s.corners = 8; }), true, true, true},
      {"frame theme alone", settings([](auto& s) { s.window_frame.style = "windows-light"; }), true, true, true},
      {"unknown frame style", settings([](auto& s) { s.window_frame.style = "beos"; }), false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(has_backdrop(c.s, false), c.backdrop);
    EXPECT_EQ(has_backdrop(c.s, true), c.backdrop_skip);
    EXPECT_EQ(needs_frame_layer(c.s, 0), c.frame_layer);
    EXPECT_FALSE(needs_frame_layer(c.s, 1)) << "never with layers";
    EXPECT_TRUE(has_backdrop_or(c.s, true));
    EXPECT_EQ(has_backdrop_or(c.s, false), c.backdrop);
  }
}

}  // namespace
}  // namespace marvokel::editor
