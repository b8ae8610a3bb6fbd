#include "daemon/recording/CursorTypeDetector.h"

#include <array>
#include <utility>

namespace marvokel::daemon {

bool CursorTypeDetector::checkForChange(PointerInput& input) {
  const auto image = input.cursorImage();
  if (!image) return false;
  const CursorSignature signature{image->width, image->height, image->hotSpotX, image->hotSpotY, image->dataHash};
  if (lastSignature_ == signature) return false;
  lastSignature_ = signature;
  const CursorType kind = detectType(image->name);
  if (kind == currentType_) return false;
  currentType_ = kind;
  return true;
}

CursorType CursorTypeDetector::detectType(std::string_view cursorName) {
  // X cursor themes name their cursors (core font names and CSS names); the
  // name says the kind where the image's size could not. A closed hand and an
  // up-down resize are never detected: they stay arrows.
  static constexpr std::array<std::pair<std::string_view, CursorType>, 15> names{{
      {"left_ptr", CursorType::arrow},
      {"default", CursorType::arrow},
      {"hand1", CursorType::pointingHand},
      {"hand2", CursorType::pointingHand},
      {"pointer", CursorType::pointingHand},
      {"openhand", CursorType::openHand},
      {"grab", CursorType::openHand},
      {"xterm", CursorType::iBeam},
      {"text", CursorType::iBeam},
      {"crosshair", CursorType::crosshair},
      {"cross", CursorType::crosshair},
      {"sb_h_double_arrow", CursorType::resizeLeftRight},
      {"ew-resize", CursorType::resizeLeftRight},
      {"col-resize", CursorType::resizeLeftRight},
      {"arrow", CursorType::arrow},
  }};
  for (const auto& [name, kind] : names) {
    if (name == cursorName) return kind;
  }
  return CursorType::arrow;
}

}  // namespace marvokel::daemon
