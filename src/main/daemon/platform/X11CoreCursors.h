#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include <xcb/xcb.h>

// The X server's own cursors, drawn from its "cursor" font, carry no name
// (an xterm's I-beam on a desktop without a cursor theme): they are told by
// the shape of their opaque pixels, which the font's mask glyphs give.
namespace marvokel::daemon {

class X11CoreCursors {
 public:
  // Draws the mask glyphs of the font cursors whose kind is known; empty when
  // the font cannot be opened or drawn. Blocks on the server's replies.
  static X11CoreCursors learn(xcb_connection_t* c, xcb_window_t root);

  // The font cursor's name ("xterm", "hand2", ...) whose shape and hot spot
  // match the cursor image (`argb`, rows top to bottom); empty for none.
  std::string_view nameOf(const std::uint32_t* argb, int width, int height, int hotX, int hotY) const;

  // A shape cut to its set pixels, the hot spot measured from the cut's corner.
  struct Shape {
    int width = 0;
    int height = 0;
    int hotX = 0;
    int hotY = 0;
    std::vector<bool> bits;  // rows top to bottom
    friend bool operator==(const Shape&, const Shape&) = default;
  };

 private:
  struct Known {
    std::string_view name;
    Shape shape;
  };
  std::vector<Known> known_;
};

}  // namespace marvokel::daemon
