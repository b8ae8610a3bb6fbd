#pragma once

#include <optional>
#include <string_view>

// How panel controls' values become stored numbers.
namespace marvokel::video_editor {

// A slider's value snapped to its step: round(v / step) * step, halves away
// from zero, when the step is above 0; else the value itself.
double snap_slider(float value, double step);
// The snapped value rounded to a whole number (halves away from zero).
double snap_slider_whole(float value, double step);
// The snapped value limited to [0, 1].
double snap_slider_unit(float value, double step);

// A number typed or chosen as text: the whole text must read as a finite
// decimal number (a NaN or an infinity would make state.json unwritable).
std::optional<double> read_number_text(std::string_view text);

}  // namespace marvokel::video_editor
