#pragma once

#include <string>

#include "app/config/Defaults.h"
#include "common/json/JsonFwd.h"

// The "editor" section: the screenshot editor's last tool and the style of
// new annotations, stored as given (the editor interprets them). A missing
// key and a missing section take the same defaults.
namespace marvokel::config {

struct EditorPreferences {
  std::string last_tool = default_last_tool();
  std::string color = default_pen_color();
  double stroke_width = 3;
  std::string arrow_style = default_arrow_style();
  std::string highlight_color = default_highlight_color();
  double highlight_opacity = 0.4;
  std::string number_style = default_number_style();
  std::string number_size = default_medium();
  double number_start_value = 1;
  bool text_background = true;
  double text_font_size = 20;
  std::string text_font_family = default_text_font_family();
  std::string redact_style = default_redact_style();
  double redact_intensity = 5;
  std::string shape_fill_mode = default_shape_fill_mode();
  bool operator==(const EditorPreferences&) const = default;
};

EditorPreferences read_editor(const json::Json& value);
json::Json write_editor(const EditorPreferences& section);

}  // namespace marvokel::config
