#pragma once

#include <string>
#include <string_view>

// The non-empty default texts of the settings record. Several serve more than
// one key, so each is spelled once here.
namespace marvokel::config {

inline constexpr std::string_view kDefaultNamingPattern = "%type %Y-%m-%d at %H.%M.%S";
inline constexpr std::string_view kDefaultUploadShortcut = "CommandOrControl+Shift+U";
inline constexpr std::string_view kShortcutPrefix = "CommandOrControl+Shift";

inline std::string default_upload_shortcut() { return std::string(kDefaultUploadShortcut); }
inline std::string default_medium() { return "medium"; }
inline std::string default_last_tool() { return "select"; }
inline std::string default_pen_color() { return "#FF3B30"; }
inline std::string default_arrow_style() { return "standard"; }
inline std::string default_highlight_color() { return "#FFFF00"; }
inline std::string default_number_style() { return "numeric"; }
inline std::string default_text_font_family() { return "sans"; }
inline std::string default_redact_style() { return "pixelate"; }
inline std::string default_shape_fill_mode() { return "outline"; }
inline std::string default_camera_shape() { return "rounded"; }
inline std::string default_camera_size() { return "large"; }
inline std::string default_camera_resolution() { return "720p"; }
inline std::string default_last_mode() { return "screenshot"; }
inline std::string default_target_area() { return "area"; }
inline std::string default_active_provider() { return "s3"; }
inline std::string default_file_field_name() { return "file"; }
inline std::string default_window_frame_style() { return "none"; }

}  // namespace marvokel::config
