#include "app/render/BlendMode.h"

namespace marvokel::canvas {

std::optional<QPainter::CompositionMode> composition_mode(BlendMode blend) {
  using M = QPainter::CompositionMode;
  switch (blend) {
    case BlendMode::Clear: return M::CompositionMode_Clear;
    case BlendMode::Source: return M::CompositionMode_Source;
    case BlendMode::Destination: return M::CompositionMode_Destination;
    case BlendMode::SourceOver: return M::CompositionMode_SourceOver;
    case BlendMode::DestinationOver: return M::CompositionMode_DestinationOver;
    case BlendMode::SourceIn: return M::CompositionMode_SourceIn;
    case BlendMode::DestinationIn: return M::CompositionMode_DestinationIn;
    case BlendMode::SourceOut: return M::CompositionMode_SourceOut;
    case BlendMode::DestinationOut: return M::CompositionMode_DestinationOut;
    case BlendMode::SourceAtop: return M::CompositionMode_SourceAtop;
    case BlendMode::DestinationAtop: return M::CompositionMode_DestinationAtop;
    case BlendMode::Xor: return M::CompositionMode_Xor;
    case BlendMode::Plus: return M::CompositionMode_Plus;
    case BlendMode::Screen: return M::CompositionMode_Screen;
    case BlendMode::Overlay: return M::CompositionMode_Overlay;
    case BlendMode::Darken: return M::CompositionMode_Darken;
    case BlendMode::Lighten: return M::CompositionMode_Lighten;
    case BlendMode::ColorDodge: return M::CompositionMode_ColorDodge;
    case BlendMode::ColorBurn: return M::CompositionMode_ColorBurn;
    case BlendMode::HardLight: return M::CompositionMode_HardLight;
    case BlendMode::SoftLight: return M::CompositionMode_SoftLight;
    case BlendMode::Difference: return M::CompositionMode_Difference;
    case BlendMode::Exclusion: return M::CompositionMode_Exclusion;
    case BlendMode::Multiply: return M::CompositionMode_Multiply;
    case BlendMode::Modulate:
    case BlendMode::Hue:
    case BlendMode::Saturation:
    case BlendMode::Color:
    case BlendMode::Luminosity: return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace marvokel::canvas
