#include "app/editor/annotations/StyleChange.h"

namespace marvokel::editor {

std::optional<double> StyleChange::number_value() const {
  if (const double* v = std::get_if<double>(&payload)) return *v;
  return std::nullopt;
}

std::optional<bool> StyleChange::flag_value() const {
  if (const bool* v = std::get_if<bool>(&payload)) return *v;
  return std::nullopt;
}

std::optional<std::size_t> StyleChange::index_value() const {
  if (const std::size_t* v = std::get_if<std::size_t>(&payload)) return *v;
  return std::nullopt;
}

std::string_view style_key(StyleKind kind) {
  switch (kind) {
    case StyleKind::LastTool: return "lastTool";
    case StyleKind::Color: return "color";
    case StyleKind::StrokeWidth: return "strokeWidth";
    case StyleKind::ArrowStyle: return "arrowStyle";
    case StyleKind::HighlightOpacity: return "highlightOpacity";
    case StyleKind::HighlightColor: return "highlightColor";
    case StyleKind::NumberStyle: return "numberStyle";
    case StyleKind::NumberSize: return "numberSize";
    case StyleKind::NumberStartValue: return "numberStartValue";
    case StyleKind::TextBackground: return "textBackground";
    case StyleKind::TextFontSize: return "textFontSize";
    case StyleKind::TextFontFamily: return "textFontFamily";
    case StyleKind::RedactStyle: return "redactStyle";
    case StyleKind::RedactIntensity: return "redactIntensity";
    case StyleKind::ShapeFillMode: return "shapeFillMode";
    case StyleKind::BackgroundBlur: return "backgroundBlur";
    case StyleKind::Noise: return "noise";
    case StyleKind::Padding: return "padding";
    case StyleKind::Inset: return "inset";
    case StyleKind::Corners: return "corners";
    case StyleKind::Shadow: return "shadow";
    case StyleKind::Spacing: return "spacing";
    case StyleKind::Balance: return "balance";
    case StyleKind::AspectRatio: return "aspectRatio";
    case StyleKind::WindowFrame: return "windowFrame";
    default: return {};
  }
}

bool is_editor_style(StyleKind kind) { return kind >= StyleKind::Color && kind <= StyleKind::ShapeFillMode; }

}  // namespace marvokel::editor
