#include "app/theme/color/FixedColors.h"

namespace marvokel::color {
namespace {

Hsla with_alpha(Hsla c, float alpha) {
  c.a = alpha;
  return c;
}

}  // namespace

const Hsla& orange() {
  static const Hsla c = hex_to_toolkit("#f97316");
  return c;
}

const Hsla& purple() {
  static const Hsla c = hex_to_toolkit("#a855f7");
  return c;
}

const Hsla& light_red() {
  static const Hsla c = hex_to_toolkit("#f87171");
  return c;
}

const Hsla& red() {
  static const Hsla c = hex_to_toolkit("#ef4444");
  return c;
}

const Hsla& blue() {
  static const Hsla c = hex_to_toolkit("#3b82f6");
  return c;
}

const Hsla& green() {
  static const Hsla c = hex_to_toolkit("#22c55e");
  return c;
}

Hsla black_alpha(float alpha) { return {0, 0, 0, alpha}; }
Hsla white_alpha(float alpha) { return {0, 0, 1, alpha}; }
Hsla red_alpha(float alpha) { return with_alpha(red(), alpha); }
Hsla green_alpha(float alpha) { return with_alpha(green(), alpha); }

}  // namespace marvokel::color
