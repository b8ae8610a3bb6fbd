#pragma once

#include <cstdint>
#include <string_view>

#include "app/capture/CaptureRequest.h"

// The small value types shared by the overlay and the capture flows.
namespace marvokel::capture {

enum class AllInOneMode : std::uint8_t { Screenshot = 0, Record = 1, Text = 2, None = 255 };
enum class AllInOneTarget : std::uint8_t { Area = 0, Window = 1, Screen = 2 };
// What a plain (not all-in-one) overlay window picks.
enum class OverlayPick : std::uint8_t { Area, Window, Display };

// The purpose that follows an all-in-one mode.
constexpr OverlayPurpose purpose_of_mode(AllInOneMode mode) {
  switch (mode) {
    case AllInOneMode::Record: return OverlayPurpose::Recording;
    case AllInOneMode::Text: return OverlayPurpose::TextRecognition;
    default: return OverlayPurpose::Screenshot;
  }
}

// The title of a flow's failure notifications.
constexpr std::string_view failure_title(OverlayPurpose purpose) {
  switch (purpose) {
    case OverlayPurpose::TextRecognition: return "OCR Failed";
    case OverlayPurpose::QrCode: return "Scan Failed";
    case OverlayPurpose::Recording: return "Recording failed";
    default: return "Capture Failed";
  }
}

// Scroll captures and recordings select over the live screen.
constexpr bool freeze_wanted(OverlayPurpose purpose) { return (static_cast<std::uint8_t>(purpose) & 6) != 4; }

}  // namespace marvokel::capture
