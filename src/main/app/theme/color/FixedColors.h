#pragma once

#include "app/theme/color/Color.h"

namespace marvokel::color {

// Fixed colours that windows use beside the palette; each is converted once,
// on first use.
const Hsla& orange();
const Hsla& purple();
const Hsla& light_red();
const Hsla& red();
const Hsla& blue();
const Hsla& green();

Hsla black_alpha(float alpha);
Hsla white_alpha(float alpha);
Hsla red_alpha(float alpha);
Hsla green_alpha(float alpha);

}  // namespace marvokel::color
