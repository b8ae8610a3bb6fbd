#include "app/config/EditorPreferences.h"

#include <array>

#include "common/json/PathFields.h"

namespace marvokel::config {

namespace fields = json::fields;

using json::Json;
using fields::Field;

namespace {

using E = EditorPreferences;
const std::array<Field<E>, 15> kEditor{{
    {"lastTool", &E::last_tool},
    {"color", &E::color},
    {"strokeWidth", &E::stroke_width},
    {"arrowStyle", &E::arrow_style},
    {"highlightColor", &E::highlight_color},
    {"highlightOpacity", &E::highlight_opacity},
    {"numberStyle", &E::number_style},
    {"numberSize", &E::number_size},
    {"numberStartValue", &E::number_start_value},
    {"textBackground", &E::text_background},
    {"textFontSize", &E::text_font_size},
    {"textFontFamily", &E::text_font_family},
    {"redactStyle", &E::redact_style},
    {"redactIntensity", &E::redact_intensity},
    {"shapeFillMode", &E::shape_fill_mode},
}};

}  // namespace

EditorPreferences read_editor(const Json& value) { return fields::read_record<E>(value, "editor", kEditor); }
Json write_editor(const EditorPreferences& section) { return fields::write_record<E>(section, kEditor); }

}  // namespace marvokel::config
