#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

// The tray intents: one named thing the running app is asked to do, from the
// command line, a later launch, a global shortcut or the tray menu. The code
// is the position in the table and never changes.
namespace marvokel::intents {

enum class IntentCode : std::uint8_t {
  AllInOne = 0,
  CaptureScreen = 1,
  CaptureArea = 2,
  CaptureWindow = 3,
  ScrollCapture = 4,
  CaptureText = 5,
  ScanQrCode = 6,
  TimerCapture = 7,
  OpenInEditor = 8,
  OpenClipboardInEditor = 9,
  Pin = 10,
  RecordScreen = 11,
  RecordArea = 12,
  RecordWindow = 13,
  OpenInVideoEditor = 14,
  History = 15,
  ToggleDesktopIcons = 16,
  OpenSettings = 17,
  OpenAbout = 18,
  HideTrayIcon = 19,
  OpenIssues = 20,
  StopRecording = 21,
  Quit = 22,
};

inline constexpr std::size_t kIntentCount = 23;

// Ids in code order.
inline constexpr std::array<std::string_view, kIntentCount> kIntentIds = {
    "all-in-one", "capture-screen", "capture-area", "capture-window",
    "scroll-capture", "capture-text", "scan-qr-code", "timer-capture",
    "open-in-editor", "open-clipboard-in-editor", "pin", "record-screen",
    "record-area", "record-window", "open-in-video-editor", "history",
    "toggle-desktop-icons", "open-settings", "open-about", "hide-tray-icon",
    "open-issues", "stop-recording", "quit",
};

// Codes 0-7 and 11-13 run without bringing the app forward.
inline constexpr std::uint32_t kNoActivationMask = 0x38FF;

// The code of an id, compared exactly (case included).
std::optional<IntentCode> intent_from_id(std::string_view id);
std::string_view intent_id(IntentCode code);
// Whether running the intent by id brings the app to the front afterwards.
bool activates(IntentCode code);
// Every intent is available on this desktop.
bool is_supported(IntentCode code);

}  // namespace marvokel::intents
