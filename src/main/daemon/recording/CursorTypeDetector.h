#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "daemon/recording/CursorTracker.h"
#include "daemon/recording/TrackerInput.h"

namespace marvokel::daemon {

struct CursorSignature {
  int width = 0;
  int height = 0;
  int hotSpotX = 0;
  int hotSpotY = 0;
  std::int64_t dataHash = 0;
  friend bool operator==(const CursorSignature&, const CursorSignature&) = default;
};

// Follows the kind of cursor shown. Main thread.
class CursorTypeDetector {
 public:
  CursorType currentType() const { return currentType_; }
  // Reads the cursor image; true when the kind changed since the last look.
  // An image that cannot be read changes nothing.
  bool checkForChange(PointerInput& input);
  // The kind a cursor of this theme name stands for; arrow for names it does not know.
  static CursorType detectType(std::string_view cursorName);

 private:
  CursorType currentType_ = CursorType::arrow;
  std::optional<CursorSignature> lastSignature_;
};

}  // namespace marvokel::daemon
