#pragma once

// The error codes of the daemon's answers ("error": {"code": ...}), written by
// the daemon and read by the app, spelled once.

namespace marvokel::protocol::error_code {

// Any request.
inline constexpr char kParseError[] = "PARSE_ERROR";
inline constexpr char kModuleNotFound[] = "MODULE_NOT_FOUND";
inline constexpr char kMethodNotFound[] = "METHOD_NOT_FOUND";
inline constexpr char kInvalidParams[] = "INVALID_PARAMS";
inline constexpr char kInvalidState[] = "INVALID_STATE";

// Files handed to the daemon.
inline constexpr char kFileNotFound[] = "FILE_NOT_FOUND";
inline constexpr char kInvalidImage[] = "INVALID_IMAGE";

// Screenshots, freezes and scroll capture.
inline constexpr char kCaptureFailed[] = "CAPTURE_FAILED";
inline constexpr char kCaptureError[] = "CAPTURE_ERROR";
inline constexpr char kStitchError[] = "STITCH_ERROR";
inline constexpr char kNotCapturing[] = "NOT_CAPTURING";
inline constexpr char kAlreadyCapturing[] = "ALREADY_CAPTURING";
inline constexpr char kFinishing[] = "FINISHING";
inline constexpr char kTargetClosed[] = "TARGET_CLOSED";
inline constexpr char kDisplayUnavailable[] = "DISPLAY_UNAVAILABLE";
inline constexpr char kWallpaperUnavailable[] = "WALLPAPER_UNAVAILABLE";
inline constexpr char kUnsupported[] = "UNSUPPORTED";
inline constexpr char kUiError[] = "UI_ERROR";
inline constexpr char kConfigurationError[] = "CONFIGURATION_ERROR";

// Recognition and devices.
inline constexpr char kOcrFailed[] = "OCR_FAILED";
inline constexpr char kQrDetectionFailed[] = "QR_DETECTION_FAILED";
inline constexpr char kMicTestError[] = "MIC_TEST_ERROR";

// Recording.
inline constexpr char kAlreadyRecording[] = "ALREADY_RECORDING";
inline constexpr char kNotRecording[] = "NOT_RECORDING";
inline constexpr char kStartFailed[] = "START_FAILED";
inline constexpr char kStopFailed[] = "STOP_FAILED";
inline constexpr char kPauseFailed[] = "PAUSE_FAILED";
inline constexpr char kResumeFailed[] = "RESUME_FAILED";
inline constexpr char kSetMicrophoneFailed[] = "SET_MICROPHONE_FAILED";
inline constexpr char kSetSystemAudioFailed[] = "SET_SYSTEM_AUDIO_FAILED";
inline constexpr char kSetCameraFailed[] = "SET_CAMERA_FAILED";

// Written by the app's daemon client, never by the daemon: the daemon is gone or did not answer.
inline constexpr char kDaemonUnavailable[] = "DAEMON_UNAVAILABLE";

}  // namespace marvokel::protocol::error_code
