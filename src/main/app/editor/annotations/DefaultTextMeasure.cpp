#include "app/editor/annotations/Annotation.h"
#include "app/editor/text_render/TextRender.h"

namespace marvokel::annotations {

// The regular face of the family from the font registry; none when no font
// is found, so text boxes fall back to the fixed proportions.
const editor::TextMeasure& default_text_measure() {
  static const editor::TextMeasure measure =
      [](std::string_view text, std::string_view family, float font_size) -> std::optional<editor::MeasuredText> {
    const auto metrics = text_render::measure_with_font(text, family, false, font_size);
    if (!metrics) return std::nullopt;
    return editor::MeasuredText{metrics->width, double(metrics->ascent) + metrics->descent};
  };
  return measure;
}

}  // namespace marvokel::annotations
