#include "app/config/EditorPreferences.h"

#include "app/config/JsonFields.h"

namespace marvokel::config {

using json::Json;
using namespace fields;

EditorPreferences read_editor(const Json& value) {
  EditorPreferences s;
  for_each_member(value, "editor", [&](const std::string& key, const Json& v) {
    const auto where = path("editor", key);
    if (key == "lastTool") s.last_tool = read_text(v, where);
    else if (key == "color") s.color = read_text(v, where);
    else if (key == "strokeWidth") s.stroke_width = read_number(v, where);
    else if (key == "arrowStyle") s.arrow_style = read_text(v, where);
    else if (key == "highlightColor") s.highlight_color = read_text(v, where);
    else if (key == "highlightOpacity") s.highlight_opacity = read_number(v, where);
    else if (key == "numberStyle") s.number_style = read_text(v, where);
    else if (key == "numberSize") s.number_size = read_text(v, where);
    else if (key == "numberStartValue") s.number_start_value = read_number(v, where);
    else if (key == "textBackground") s.text_background = read_bool(v, where);
    else if (key == "textFontSize") s.text_font_size = read_number(v, where);
    else if (key == "textFontFamily") s.text_font_family = read_text(v, where);
    else if (key == "redactStyle") s.redact_style = read_text(v, where);
    else if (key == "redactIntensity") s.redact_intensity = read_number(v, where);
    else if (key == "shapeFillMode") s.shape_fill_mode = read_text(v, where);
  });
  return s;
}

Json write_editor(const EditorPreferences& s) {
  Json j = Json::object();
  j["lastTool"] = s.last_tool;
  j["color"] = s.color;
  j["strokeWidth"] = s.stroke_width;
  j["arrowStyle"] = s.arrow_style;
  j["highlightColor"] = s.highlight_color;
  j["highlightOpacity"] = s.highlight_opacity;
  j["numberStyle"] = s.number_style;
  j["numberSize"] = s.number_size;
  j["numberStartValue"] = s.number_start_value;
  j["textBackground"] = s.text_background;
  j["textFontSize"] = s.text_font_size;
  j["textFontFamily"] = s.text_font_family;
  j["redactStyle"] = s.redact_style;
  j["redactIntensity"] = s.redact_intensity;
  j["shapeFillMode"] = s.shape_fill_mode;
  return j;
}

}  // namespace marvokel::config
