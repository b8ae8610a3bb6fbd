#pragma once

#include <array>
#include <optional>
#include <string_view>

// The fixed tables of the background sheet and the background editor.
namespace marvokel::wallpaper_sheet {

inline constexpr int kSheetWidth = 320;
inline constexpr int kSheetPadding = 20;
inline constexpr int kSectionGap = 24;
inline constexpr int kTileSize = 50;  // the 49.6 px tiles, on whole pixels
inline constexpr double kTileSizeExact = 49.6;
inline constexpr int kTileGap = 8;
inline constexpr int kSheetIconSize = 14;
inline constexpr int kAnimationMs = 300;

struct AspectRatioEntry {
  std::string_view value;
  std::string_view label;
};

inline constexpr std::array<AspectRatioEntry, 10> kAspectRatios{{
    {"auto", "Auto"},
    {"1:1", "1:1"},
    {"4:3", "4:3"},
    {"3:2", "3:2"},
    {"16:9", "16:9"},
    {"16:10", "16:10"},
    {"21:9", "21:9"},
    {"9:16", "9:16"},
    {"3:4", "3:4"},
    {"2:3", "2:3"},
}};

// Colours of a frame miniature; all empty for "none".
struct FrameStyleEntry {
  std::string_view value;
  std::string_view label;
  std::string_view title_bar;
  std::string_view bar_line;
  std::string_view body;
  std::string_view outline;
  std::string_view glyphs;
  bool windows_buttons = false;  // the three glyphs on the right, else the macOS dots on the left
};

inline constexpr std::array<FrameStyleEntry, 5> kFrameStyles{{
    {"none", "None", "", "", "", "", "", false},
    {"macos-light", "macOS Light", "#E8E8E8", "#D1D1D1", "#FFFFFF", "#A8A8A8", "#262626", false},
    {"macos-dark", "macOS Dark", "#3A3A3C", "#2A2A2C", "#1C1C1E", "#606064", "#F5F5F5", false},
    {"windows-light", "Windows Light", "#F3F3F3", "#D6D6D6", "#FFFFFF", "#8A8A8A", "#1A1A1A", true},
    {"windows-dark", "Windows Dark", "#202020", "#3A3A3A", "#121212", "#707070", "#FFFFFF", true},
}};

inline constexpr std::array<std::string_view, 3> kTrafficLights{"#FF5F57", "#FFBD2E", "#28C840"};

// The slider rows, in the order the sheet shows them.
enum class SliderKind { BackgroundBlur, Noise, Padding, Inset, Corners, Shadow, Spacing };

struct SliderRowEntry {
  SliderKind kind;
  std::string_view id;
  std::string_view caption;
  int maximum;
};

inline constexpr std::array<SliderRowEntry, 7> kSliderRows{{
    {SliderKind::BackgroundBlur, "wallpaper-blur", "Blur", 100},
    {SliderKind::Noise, "wallpaper-noise", "Noise", 100},
    {SliderKind::Padding, "wallpaper-padding", "Padding", 300},
    {SliderKind::Inset, "wallpaper-inset", "Inset", 200},
    {SliderKind::Corners, "wallpaper-corners", "Corners", 200},
    {SliderKind::Shadow, "wallpaper-shadow", "Shadow", 300},
    {SliderKind::Spacing, "wallpaper-spacing", "Spacing", 200},
}};

// The background editor's palette, in order, and the colour a new stop
// takes when all sixteen are in use.
inline constexpr std::array<std::string_view, 16> kEditorPalette{
    "#ef4444", "#f97316", "#f59e0b", "#84cc16", "#22c55e", "#14b8a6", "#06b6d4", "#0ea5e9",
    "#3b82f6", "#6366f1", "#8b5cf6", "#a855f7", "#d946ef", "#ec4899", "#f43f5e", "#1e293b"};
inline constexpr std::string_view kFallbackStopColor = "#3b82f6";
inline constexpr int kMaxGradientColors = 5;
inline constexpr int kMinGradientColors = 2;

const FrameStyleEntry* find_frame_style(std::string_view value);

// A value rounded half away from zero, as the sheet prints it.
long long rounded(double value);

}  // namespace marvokel::wallpaper_sheet
