#include "app/editor/annotations/Annotation.h"

namespace marvokel::annotations {

// Until the font registry is linked in, no font is found and text boxes use
// the fixed proportions of Annotation::text_size.
const editor::TextMeasure& default_text_measure() {
  static const editor::TextMeasure measure;
  return measure;
}

}  // namespace marvokel::annotations
