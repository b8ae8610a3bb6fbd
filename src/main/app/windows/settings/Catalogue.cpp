#include "app/windows/settings/Catalogue.h"

#include <charconv>
#include <cmath>
#include <limits>

#include <QString>
#include <QStringList>

#include "app/system/Startup.h"

namespace marvokel::settings {
namespace {

using C = PlatformCapability;
using P = SettingsPage;

// Accessors of a plain field, built from one function that reaches it.
template <typename Field>
ToggleControl toggle(Field field, SettingsPredicate disabled_when = nullptr) {
  return ToggleControl{[field](const SettingsConfig& s) { return field(const_cast<SettingsConfig&>(s)); },
                       [field](SettingsConfig& s, bool on) { field(s) = on; }, disabled_when};
}

template <typename Field>
ToggleControl accessibility_toggle(Field field) {
  ToggleControl control = toggle(field);
  control.needs_accessibility = true;
  return control;
}

template <typename Field>
SelectControl select(std::vector<SettingChoice> choices, Field field) {
  return SelectControl{std::move(choices),
                       [field](const SettingsConfig& s) { return field(const_cast<SettingsConfig&>(s)); },
                       [field](SettingsConfig& s, const std::string& value) { field(s) = value; }};
}

template <typename Field>
TextControl text(Field field, std::optional<std::string_view> help, std::optional<std::string_view> placeholder,
                 bool masked = false) {
  return TextControl{masked, help, placeholder,
                     [field](const SettingsConfig& s) { return field(const_cast<SettingsConfig&>(s)); },
                     [field](SettingsConfig& s, const std::string& value) { field(s) = value; }};
}

// A number field whose setter stores the value rounded.
template <typename Field>
NumberControl rounded_number(double minimum, double maximum, double step, Field field) {
  return NumberControl{minimum, maximum, step,
                       [field](const SettingsConfig& s) { return field(const_cast<SettingsConfig&>(s)); },
                       [field](SettingsConfig& s, double value) { field(s) = round_half_away(value); }};
}

SettingDescriptor entry(std::string_view key, std::string_view group, std::string_view title,
                        std::string_view description, std::string_view keywords, SettingControl control, P page,
                        std::optional<C> capability = std::nullopt, SettingsPredicate visible_when = nullptr) {
  return SettingDescriptor{key, group, title, description, keywords, visible_when, std::move(control), capability,
                           page};
}

// "Dismiss after": whole seconds as decimal text.
std::string seconds_text(double seconds) {
  if (std::isnan(seconds)) return "0";
  const double truncated = std::trunc(seconds);
  constexpr double kMax = 9223372036854775807.0;
  if (truncated >= kMax) return std::to_string(std::numeric_limits<std::int64_t>::max());
  if (truncated <= -kMax) return std::to_string(std::numeric_limits<std::int64_t>::min());
  return std::to_string(static_cast<std::int64_t>(truncated));
}

void set_seconds(SettingsConfig& s, const std::string& value) {
  double parsed = 0;
  const char* first = value.data();
  const char* last = value.data() + value.size();
  const auto [end, error] = std::from_chars(first, last, parsed);
  s.preview.auto_dismiss_seconds = (error == std::errc() && end == last && !value.empty()) ? parsed : 10;
}

// An optional "+", then ASCII digits only, within 32 bits; anything else
// leaves the frame rate as it is.
void set_frame_rate(SettingsConfig& s, const std::string& value) {
  std::string_view digits = value;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return;
  std::uint32_t parsed = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
  if (error != std::errc() || end != digits.data() + digits.size()) return;
  s.recording.frame_rate = parsed;
}

bool is_s3(const SettingsConfig& s) { return s.cloud.active_provider == "s3"; }
bool is_rest(const SettingsConfig& s) { return s.cloud.active_provider == "rest"; }
bool rest_needs_url_path(const SettingsConfig& s) { return is_rest(s) && !s.cloud.rest.response_is_plain_text; }

struct ShortcutSpec {
  std::string_view key, group, title, description, keywords;
  std::string& (*field)(SettingsConfig&);
  std::optional<C> capability;
};

SettingDescriptor shortcut_entry(const ShortcutSpec& spec) {
  const bool single_key = spec.group == "Editor Tool Shortcuts" || spec.group == "Video Editor Shortcuts";
  auto field = spec.field;
  ShortcutControl control{single_key, [field](const SettingsConfig& s) { return field(const_cast<SettingsConfig&>(s)); },
                          [field](SettingsConfig& s, const std::string& value) { field(s) = value; }};
  return entry(spec.key, spec.group, spec.title, spec.description, spec.keywords, std::move(control), P::Shortcuts,
               spec.capability);
}

#define FIELD(path) [](SettingsConfig& s) -> auto& { return s.path; }

std::vector<ShortcutSpec> shortcut_specs() {
  return {
      {"shortcuts.screenshot.area", "Screenshot Shortcuts", "Capture Area", "Keyboard shortcut for area capture",
       "shortcut hotkey area capture screenshot", FIELD(shortcuts.screenshot.area), std::nullopt},
      {"shortcuts.screenshot.window", "Screenshot Shortcuts", "Capture Window", "Keyboard shortcut for window capture",
       "shortcut hotkey window capture screenshot", FIELD(shortcuts.screenshot.window), C::WindowCapture},
      {"shortcuts.screenshot.screen", "Screenshot Shortcuts", "Capture Full Screen",
       "Keyboard shortcut for full screen capture", "shortcut hotkey screen full capture",
       FIELD(shortcuts.screenshot.screen), std::nullopt},
      {"shortcuts.timerCapture", "Screenshot Shortcuts", "Timer Capture", "Keyboard shortcut for timer capture",
       "shortcut hotkey timer delay capture", FIELD(shortcuts.timer_capture), C::TimerCapture},
      {"shortcuts.recording.area", "Recording Shortcuts", "Record Area", "Keyboard shortcut for area recording",
       "shortcut hotkey area record video", FIELD(shortcuts.recording.area), C::ScreenRecording},
      {"shortcuts.recording.window", "Recording Shortcuts", "Record Window", "Keyboard shortcut for window recording",
       "shortcut hotkey window record video", FIELD(shortcuts.recording.window), C::ScreenRecording},
      {"shortcuts.recording.screen", "Recording Shortcuts", "Record Screen", "Keyboard shortcut for screen recording",
       "shortcut hotkey screen record video", FIELD(shortcuts.recording.screen), C::ScreenRecording},
      {"shortcuts.captureText", "Other Shortcuts", "Capture Text (OCR)", "Keyboard shortcut for text capture",
       "shortcut hotkey text ocr recognize", FIELD(shortcuts.capture_text), C::TextRecognition},
      {"shortcuts.scanQRCode", "Other Shortcuts", "Scan QR Code", "Keyboard shortcut for QR code scanning",
       "shortcut hotkey qr code scan barcode", FIELD(shortcuts.scan_qr_code), C::QrCodeScan},
      {"shortcuts.history", "Other Shortcuts", "Open History", "Keyboard shortcut for opening history",
       "shortcut hotkey history recent", FIELD(shortcuts.history), std::nullopt},
      {"shortcuts.allInOne", "Other Shortcuts", "All-in-one", "Keyboard shortcut for all-in-one mode",
       "shortcut hotkey all in one capture", FIELD(shortcuts.all_in_one), C::AllInOne},
      {"shortcuts.openInEditor", "Other Shortcuts", "Open in Editor", "Keyboard shortcut for opening in editor",
       "shortcut hotkey open editor file", FIELD(shortcuts.open_in_editor), std::nullopt},
      {"shortcuts.clipboardInEditor", "Other Shortcuts", "Open Clipboard in Editor",
       "Keyboard shortcut for opening clipboard in editor", "shortcut hotkey clipboard editor paste",
       FIELD(shortcuts.clipboard_in_editor), std::nullopt},
      {"shortcuts.editorActions.uploadToCloud", "Editor Action Shortcuts", "Upload to Cloud",
       "Keyboard shortcut for uploading the screenshot to cloud", "shortcut hotkey cloud upload share",
       FIELD(shortcuts.editor_actions.upload_to_cloud), std::nullopt},
      {"shortcuts.editor.pen", "Editor Tool Shortcuts", "Pen Tool", "Keyboard shortcut for pen tool",
       "shortcut editor pen draw", FIELD(shortcuts.editor.pen), std::nullopt},
      {"shortcuts.editor.highlight", "Editor Tool Shortcuts", "Highlight Tool", "Keyboard shortcut for highlight tool",
       "shortcut editor highlight marker", FIELD(shortcuts.editor.highlight), std::nullopt},
      {"shortcuts.editor.rectangle", "Editor Tool Shortcuts", "Rectangle Tool", "Keyboard shortcut for rectangle tool",
       "shortcut editor rectangle box square", FIELD(shortcuts.editor.rectangle), std::nullopt},
      {"shortcuts.editor.circle", "Editor Tool Shortcuts", "Circle Tool", "Keyboard shortcut for circle tool",
       "shortcut editor circle ellipse oval", FIELD(shortcuts.editor.circle), std::nullopt},
      {"shortcuts.editor.line", "Editor Tool Shortcuts", "Line Tool", "Keyboard shortcut for line tool",
       "shortcut editor line", FIELD(shortcuts.editor.line), std::nullopt},
      {"shortcuts.editor.arrow", "Editor Tool Shortcuts", "Arrow Tool", "Keyboard shortcut for arrow tool",
       "shortcut editor arrow pointer", FIELD(shortcuts.editor.arrow), std::nullopt},
      {"shortcuts.editor.text", "Editor Tool Shortcuts", "Text Tool", "Keyboard shortcut for text tool",
       "shortcut editor text type label", FIELD(shortcuts.editor.text), std::nullopt},
      {"shortcuts.editor.number", "Editor Tool Shortcuts", "Number Tool", "Keyboard shortcut for number tool",
       "shortcut editor number badge step", FIELD(shortcuts.editor.number), std::nullopt},
      {"shortcuts.editor.redact", "Editor Tool Shortcuts", "Redact Tool", "Keyboard shortcut for redact tool",
       "shortcut editor redact blur pixelate", FIELD(shortcuts.editor.redact), std::nullopt},
      {"shortcuts.editor.select", "Editor Tool Shortcuts", "Select Tool", "Keyboard shortcut for select tool",
       "shortcut editor select move", FIELD(shortcuts.editor.select), std::nullopt},
      {"shortcuts.editor.crop", "Editor Tool Shortcuts", "Crop Tool", "Keyboard shortcut for crop tool",
       "shortcut editor crop trim", FIELD(shortcuts.editor.crop), std::nullopt},
      {"shortcuts.editor.wallpaper", "Editor Tool Shortcuts", "Wallpaper Tool", "Keyboard shortcut for wallpaper tool",
       "shortcut editor wallpaper background", FIELD(shortcuts.editor.wallpaper), std::nullopt},
      {"shortcuts.videoEditorSidebar.cursor", "Video Editor Shortcuts", "Cursor Panel",
       "Keyboard shortcut for cursor panel", "shortcut video editor cursor panel",
       FIELD(shortcuts.video_editor_sidebar.cursor), C::VideoEditor},
      {"shortcuts.videoEditorSidebar.zoom", "Video Editor Shortcuts", "Zoom Panel", "Keyboard shortcut for zoom panel",
       "shortcut video editor zoom panel", FIELD(shortcuts.video_editor_sidebar.zoom), C::VideoEditor},
      {"shortcuts.videoEditorSidebar.drawing", "Video Editor Shortcuts", "Drawing Panel",
       "Keyboard shortcut for drawing panel", "shortcut video editor drawing panel",
       FIELD(shortcuts.video_editor_sidebar.drawing), C::VideoEditor},
      {"shortcuts.videoEditorSidebar.camera", "Video Editor Shortcuts", "Camera Panel",
       "Keyboard shortcut for camera panel", "shortcut video editor camera panel",
       FIELD(shortcuts.video_editor_sidebar.camera), C::VideoEditor},
      {"shortcuts.videoEditorSidebar.audio", "Video Editor Shortcuts", "Audio Panel",
       "Keyboard shortcut for audio panel", "shortcut video editor audio panel",
       FIELD(shortcuts.video_editor_sidebar.audio), C::VideoEditor},
      {"shortcuts.videoEditorSidebar.wallpaper", "Video Editor Shortcuts", "Wallpaper Panel",
       "Keyboard shortcut for wallpaper panel", "shortcut video editor wallpaper panel",
       FIELD(shortcuts.video_editor_sidebar.wallpaper), C::VideoEditor},
      {"shortcuts.videoEditorSidebar.keyboard", "Video Editor Shortcuts", "Keyboard Panel",
       "Keyboard shortcut for keyboard panel", "shortcut video editor keyboard panel",
       FIELD(shortcuts.video_editor_sidebar.keyboard), C::VideoEditor},
      {"shortcuts.videoEditorSidebar.subtitle", "Video Editor Shortcuts", "Subtitle Panel",
       "Keyboard shortcut for subtitle panel", "shortcut video editor subtitle caption panel",
       FIELD(shortcuts.video_editor_sidebar.subtitle), C::VideoEditor},
      {"shortcuts.videoEditorSidebar.first-frame", "Video Editor Shortcuts", "First Frame Panel",
       "Keyboard shortcut for first frame panel", "shortcut video editor first frame thumbnail",
       FIELD(shortcuts.video_editor_sidebar.first_frame), C::VideoEditor},
      {"shortcuts.videoEditorSidebar.export", "Video Editor Shortcuts", "Export Panel",
       "Keyboard shortcut for export panel", "shortcut video editor export render panel",
       FIELD(shortcuts.video_editor_sidebar.export_panel), C::VideoEditor},
  };
}

std::vector<SettingDescriptor> all_entries() {
  std::vector<SettingDescriptor> list;
  list.reserve(80);

  // General.
  list.push_back(entry("general.startOnLogin", "Application", "Start on login",
                       "Launch Marvokel automatically when you log in", "startup launch boot login auto start",
                       ToggleControl{[](const SettingsConfig& s) { return s.general.start_on_login; },
                                     [](SettingsConfig& s, bool on) {
                                       s.general.start_on_login = on;
                                       // The login item follows the switch at once.
                                       startup::set_launch_at_login(on);
                                     }},
                       P::General));
  list.push_back(entry("general.playSound", "Application", "Play sound", "Play a sound effect when taking screenshots",
                       "audio sound effect noise capture sound", toggle(FIELD(general.play_sound_on_screenshot)),
                       P::General, C::CaptureSound));
  list.push_back(entry("general.showDeletionNotifications", "Application", "Show deletion notifications",
                       "Show a notification when a screenshot or video is permanently deleted",
                       "notification delete deletion remove screenshot video recording",
                       toggle(FIELD(general.show_deletion_notifications)), P::General));
  list.push_back(entry("general.previewCorner", "Preview", "Preview corner",
                       "Corner of the screen where capture previews appear and stack up",
                       "preview corner position placement thumbnail bottom top left right",
                       select({{"bottom-right", "Bottom right"},
                               {"bottom-left", "Bottom left"},
                               {"top-right", "Top right"},
                               {"top-left", "Top left"}},
                              FIELD(preview.corner)),
                       P::General));
  list.push_back(entry("allInOne.rememberChoices", "All-in-One", "Remember All-in-One choices",
                       "Restore the last capture mode, target, and recording input toggles",
                       "all in one remember capture mode area camera microphone system audio",
                       toggle(FIELD(all_in_one.remember_choices)), P::General, C::AllInOne));
  list.push_back(entry("general.previewAutoDismiss", "Preview", "Dismiss previews automatically",
                       "Hide capture previews after a delay, unless you are hovering or an action is running",
                       "preview auto dismiss hide close timeout duration disappear",
                       toggle(FIELD(preview.auto_dismiss)), P::General));
  list.push_back(entry(
      "general.previewAutoDismissSeconds", "Preview", "Dismiss after", "How long a capture preview stays on screen",
      "preview auto dismiss delay seconds timeout duration disappear",
      SelectControl{std::vector<SettingChoice>{{"3", "3 seconds"},
                                               {"5", "5 seconds"},
                                               {"10", "10 seconds"},
                                               {"15", "15 seconds"},
                                               {"30", "30 seconds"},
                                               {"60", "1 minute"}},
                    [](const SettingsConfig& s) { return seconds_text(s.preview.auto_dismiss_seconds); }, set_seconds},
      P::General, std::nullopt, [](const SettingsConfig& s) { return s.preview.auto_dismiss; }));
  list.push_back(entry("general.historyEnabled", "History", "Enable history",
                       "Keep a history of your screenshots for quick access", "history recent past log",
                       toggle(FIELD(history.enabled)), P::General));
  list.push_back(entry("general.historyMaxItems", "History", "Maximum items", "Number of screenshots to keep in history",
                       "history limit max count items", rounded_number(10, 200, 10, FIELD(history.max_items)),
                       P::General, std::nullopt, [](const SettingsConfig& s) { return s.history.enabled; }));

  // Appearance.
  list.push_back(entry("appearance.mode", "Theme", "Appearance", "Choose a light, dark, or system-matched appearance",
                       "appearance light dark system mode",
                       select({{"system", "System"}, {"light", "Light"}, {"dark", "Dark"}}, FIELD(appearance.mode)),
                       P::Appearance));
  {
    SelectControl presets = select({}, FIELD(appearance.theme));
    presets.choices.reset();
    list.push_back(entry("appearance.theme", "Theme", "Color theme", "Use the same paired color themes as Quentrix",
                         "theme color quentrix palette", std::move(presets), P::Appearance));
  }

  // Screenshot.
  list.push_back(entry("screenshot.autoCopyToClipboard", "Capture Mode", "Copy to clipboard automatically",
                       "Copy every screenshot to the clipboard as soon as it is captured",
                       "clipboard copy automatic always paste", toggle(FIELD(screenshot.auto_copy_to_clipboard)),
                       P::Screenshot));
  list.push_back(entry("screenshot.captureToClipboard", "Capture Mode", "Clipboard only",
                       "Keep screenshots in the clipboard without opening the editor or preview",
                       "clipboard copy capture direct only",
                       ToggleControl{[](const SettingsConfig& s) { return s.screenshot.capture_to_clipboard; },
                                     [](SettingsConfig& s, bool on) {
                                       s.screenshot.capture_to_clipboard = on;
                                       if (on) s.screenshot.show_preview = false;
                                     }},
                       P::Screenshot));
  list.push_back(entry("screenshot.showPreview", "Capture Mode", "Show preview",
                       "Show a preview thumbnail after capturing instead of opening the editor",
                       "preview thumbnail capture",
                       ToggleControl{[](const SettingsConfig& s) { return s.screenshot.show_preview; },
                                     [](SettingsConfig& s, bool on) {
                                       s.screenshot.show_preview = on;
                                       if (on) s.screenshot.capture_to_clipboard = false;
                                     }},
                       P::Screenshot));
  list.push_back(entry("screenshot.hideDesktopIcons", "Capture Mode", "Hide desktop icons",
                       "Temporarily hide desktop icons when capturing screenshots",
                       "desktop icons hide clean accessibility",
                       accessibility_toggle(FIELD(screenshot.hide_desktop_icons)),
                       P::Screenshot, C::HideDesktopIcons));
  list.push_back(entry("screenshot.freezeScreen", "Capture Mode", "Freeze screen",
                       "Capture areas and windows exactly as they appear in a static desktop snapshot",
                       "freeze static snapshot still window overlap", toggle(FIELD(screenshot.freeze_screen)),
                       P::Screenshot, C::FreezeScreen));
  list.push_back(entry("screenshot.closeOnCopy", "Window Behavior", "Close on copy",
                       "Automatically close the window after copying the screenshot", "close copy auto close window",
                       toggle(FIELD(screenshot.close_on_copy)), P::Screenshot));
  list.push_back(entry("screenshot.closeOnSave", "Window Behavior", "Close on save",
                       "Automatically close the window after saving the screenshot", "close save auto close window",
                       toggle(FIELD(screenshot.close_on_save)), P::Screenshot));
  list.push_back(entry("screenshot.format", "Output", "File format", "Choose the format for saved screenshots",
                       "format png jpeg jpg file type image",
                       select({{"png", "PNG"}, {"jpeg", "JPEG"}}, FIELD(screenshot.format)), P::Screenshot));
  list.push_back(entry("screenshot.multiImageAttachEdge", "Open With", "Multi-image layout",
                       "When opening multiple images at once, attach the extras to this edge of the first image",
                       "open with multiple images attach side by side layout edge",
                       select({{"right", "Right (side-by-side)"},
                               {"left", "Left"},
                               {"bottom", "Bottom (stacked)"},
                               {"top", "Top"}},
                              FIELD(screenshot.multi_image_attach_edge)),
                       P::Screenshot));

  // Recording.
  list.push_back(entry("recording.frameRate", "Quality", "Frame rate", "Record up to the selected display refresh rate",
                       "fps frame rate refresh smooth recording",
                       SelectControl{std::vector<SettingChoice>{{"30", "30 FPS"},
                                                                {"60", "60 FPS"},
                                                                {"90", "90 FPS"},
                                                                {"120", "120 FPS"},
                                                                {"144", "144 FPS"},
                                                                {"165", "165 FPS"},
                                                                {"240", "240 FPS"}},
                                     [](const SettingsConfig& s) { return std::to_string(s.recording.frame_rate); },
                                     set_frame_rate},
                       P::Recording, C::ScreenRecording));
  list.push_back(entry("recording.showPreview", "Behavior", "Show recording preview",
                       "Show a preview window after recording", "preview recording video record",
                       toggle(FIELD(recording.show_preview)), P::Recording, C::ScreenRecording));
  list.push_back(entry("recording.startDelay", "Behavior", "Start delay",
                       "Countdown shown before recording starts (seconds)", "delay countdown timer start recording",
                       rounded_number(0, 10, 1, FIELD(recording.start_delay)), P::Recording, C::ScreenRecording));
  list.push_back(entry("recording.autoZoom", "Behavior", "Auto zoom after recording",
                       "Automatically generate zoom segments based on cursor clicks for new recordings",
                       "zoom auto recording cursor clicks", toggle(FIELD(recording.auto_zoom)), P::Recording,
                       C::ScreenRecording));

  // Devices.
  list.push_back(entry("devices.microphone", "Microphone", "Microphone",
                       "Choose which microphone is used for recordings",
                       "microphone mic audio input device test voice", MicrophonePickerControl{}, P::Devices,
                       C::ScreenRecording));
  list.push_back(entry("devices.camera", "Camera", "Camera", "Choose which camera is used for recordings",
                       "camera webcam video device test preview mirror flip", CameraPickerControl{}, P::Devices,
                       C::ScreenRecording));

  // Storage.
  list.push_back(entry("storage.namingPattern", "File Naming", "Naming pattern",
                       "Customize how files are named using tokens", "name pattern filename naming tokens",
                       NamingPatternControl{}, P::Storage));
  list.push_back(entry("storage.screenshotsPath", "Save Locations", "Screenshots location",
                       "Choose where to save screenshot files", "path folder directory save location screenshots",
                       FolderControl{FolderKind::Screenshots}, P::Storage));
  list.push_back(entry("storage.recordingsPath", "Save Locations", "Recordings location",
                       "Choose where to save recording files", "path folder directory save location recordings video",
                       FolderControl{FolderKind::Recordings}, P::Storage));

  // Shortcuts.
  for (const ShortcutSpec& spec : shortcut_specs()) list.push_back(shortcut_entry(spec));

  // Cloud.
  list.push_back(entry("cloud.activeProvider", "Cloud Upload", "Upload provider",
                       "Where uploaded screenshots and videos are sent", "cloud upload provider s3 rest api",
                       select({{"rest", "Self-hosted cloud"}, {"s3", "S3-compatible storage"}},
                              FIELD(cloud.active_provider)),
                       P::Cloud));
  list.push_back(entry("cloud.enabled", "Cloud Upload", "Enable cloud upload",
                       "Upload screenshots to your configured provider", "cloud upload s3 rest enable",
                       toggle(FIELD(cloud.enabled), provider_incomplete), P::Cloud));
  list.push_back(entry("cloud.testConnection", "Cloud Upload", "Test connection",
                       "Test the connection to your configured provider", "cloud test connection verify",
                       TestConnectionControl{}, P::Cloud));
  list.push_back(entry("cloud.s3.endpoint", "S3 Configuration", "Endpoint", "The S3 API endpoint",
                       "cloud s3 endpoint url api",
                       text(FIELD(cloud.s3.endpoint),
                            "For AWS, use s3.amazonaws.com or s3.<region>.amazonaws.com",
                            "s3.amazonaws.com or <account-id>.r2.cloudflarestorage.com"),
                       P::Cloud, std::nullopt, is_s3));
  list.push_back(entry("cloud.s3.region", "S3 Configuration", "Region", "AWS region for S3 storage",
                       "cloud s3 region aws",
                       text(FIELD(cloud.s3.region), "Use \"auto\" for Cloudflare R2", "us-east-1 or auto"), P::Cloud,
                       std::nullopt, is_s3));
  list.push_back(entry("cloud.s3.bucket", "S3 Configuration", "Bucket name", "S3 bucket name for uploads",
                       "cloud s3 bucket storage", text(FIELD(cloud.s3.bucket), std::nullopt, "my-screenshots"),
                       P::Cloud, std::nullopt, is_s3));
  list.push_back(entry("cloud.s3.accessKeyId", "S3 Credentials", "Access Key ID", "S3 access key for authentication",
                       "cloud s3 access key credentials auth",
                       text(FIELD(cloud.s3.access_key_id), std::nullopt, "QZTR7XWPLM2KD9VBNC4H"), P::Cloud,
                       std::nullopt, is_s3));
  list.push_back(entry("cloud.s3.secretAccessKey", "S3 Credentials", "Secret Access Key",
                       "S3 secret key for authentication", "cloud s3 secret credentials auth password",
                       text(FIELD(cloud.s3.secret_access_key), std::nullopt,
                            "Tq8vLm3Rz/Hx5NpWc2Yk/Fd7Gs4Jb9Qe6Ua1Vo0R", true),
                       P::Cloud, std::nullopt, is_s3));
  list.push_back(entry("cloud.s3.pathPrefix", "S3 Options", "Path prefix", "Optional folder prefix for uploaded files",
                       "cloud s3 prefix path folder", text(FIELD(cloud.s3.path_prefix), std::nullopt, "screenshots/"),
                       P::Cloud, std::nullopt, is_s3));
  list.push_back(entry("cloud.s3.customDomain", "S3 Options", "Custom domain", "Custom domain for public URLs",
                       "cloud s3 domain cdn url custom",
                       text(FIELD(cloud.s3.custom_domain), "Leave empty to use the default S3 URL",
                            "https://cdn.example.com"),
                       P::Cloud, std::nullopt, is_s3));
  list.push_back(entry("cloud.rest.url", "REST API Configuration", "Upload URL",
                       "Endpoint that accepts the upload POST request", "cloud rest api url endpoint",
                       text(FIELD(cloud.rest.url), std::nullopt, "https://api.example.com/upload"), P::Cloud,
                       std::nullopt, is_rest));
  list.push_back(entry("cloud.rest.fileFieldName", "REST API Configuration", "File field name",
                       "Multipart form field name for the uploaded file", "cloud rest api field name multipart",
                       text(FIELD(cloud.rest.file_field_name), "Defaults to \"file\" if left empty", "file"), P::Cloud,
                       std::nullopt, is_rest));
  list.push_back(entry("cloud.rest.headers", "REST API Configuration", "Request headers",
                       "Custom headers sent with the upload request", "cloud rest api headers authorization auth",
                       RestHeadersControl{}, P::Cloud, std::nullopt, is_rest));
  list.push_back(entry("cloud.rest.responseIsPlainText", "REST API Response", "Response body is the URL",
                       "Use the raw response body as the public URL", "cloud rest response plain text url",
                       toggle(FIELD(cloud.rest.response_is_plain_text)), P::Cloud, std::nullopt, is_rest));
  list.push_back(entry("cloud.rest.responseUrlPath", "REST API Response", "Response URL path",
                       "JSON path to the URL in the response body", "cloud rest response json path url",
                       text(FIELD(cloud.rest.response_url_path),
                            "Dot notation. Supports array indexes, e.g. \"files[0].url\"", "data.url"),
                       P::Cloud, std::nullopt, rest_needs_url_path));
  return list;
}

#undef FIELD

}  // namespace

std::vector<SettingDescriptor> build_catalogue() { return build_catalogue(platform::supports); }

std::vector<SettingDescriptor> build_catalogue(const CapabilityCheck& supports) {
  const bool recording = supports(C::ScreenRecording);
  std::vector<SettingDescriptor> list;
  for (auto& item : all_entries()) {
    if (item.capability && !supports(*item.capability)) continue;
    if (!recording && (item.page == P::Recording || item.page == P::Devices)) continue;
    list.push_back(std::move(item));
  }
  return list;
}

const SettingDescriptor* find_entry(const std::vector<SettingDescriptor>& catalogue, std::string_view key) {
  for (const auto& item : catalogue)
    if (item.key == key) return &item;
  return nullptr;
}

bool entry_visible(const SettingDescriptor& entry, const SettingsConfig& settings) {
  return entry_visible(entry, settings, platform::supports);
}

bool entry_visible(const SettingDescriptor& entry, const SettingsConfig& settings, const CapabilityCheck& supports) {
  if (entry.capability && !supports(*entry.capability)) return false;
  return !entry.visible_when || entry.visible_when(settings);
}

bool entry_matches(const SettingDescriptor& entry, std::string_view query) {
  const auto q = [](std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); };
  const QString haystack =
      QStringList{q(entry.title), q(entry.description), q(entry.group), q(entry.keywords)}.join(' ').toLower();
  QString word;
  bool any = false;
  const auto check = [&]() -> bool {
    if (word.isEmpty()) return true;
    any = true;
    const bool found = haystack.contains(word.toLower());
    word.clear();
    return found;
  };
  for (const QChar c : q(query)) {
    if (c.isSpace()) {
      if (!check()) return false;
    } else {
      word.append(c);
    }
  }
  if (!check()) return false;
  return any;
}

std::vector<SettingsPage> visible_pages() { return visible_pages(platform::supports); }

std::vector<SettingsPage> visible_pages(const CapabilityCheck& supports) {
  const bool recording = supports(C::ScreenRecording);
  std::vector<SettingsPage> pages;
  for (SettingsPage page : settings_page::available_pages())
    if (recording || (page != P::Recording && page != P::Devices)) pages.push_back(page);
  return pages;
}

PageInfo page_info(SettingsPage page) {
  switch (page) {
    case P::General: return {"general", "General", "settings"};
    case P::Appearance: return {"appearance", "Appearance", "palette"};
    case P::Screenshot: return {"screenshot", "Screenshot", "camera"};
    case P::Recording: return {"recording", "Recording", "video"};
    case P::Devices: return {"devices", "Devices", "webcam"};
    case P::Storage: return {"storage", "Storage", "hard-drive"};
    case P::Shortcuts: return {"shortcuts", "Shortcuts", "keyboard"};
    case P::Cloud: return {"cloud", "Cloud", "cloud"};
    case P::About: return {"about", "About", "info"};
  }
  return {"general", "General", "settings"};
}

bool provider_incomplete(const SettingsConfig& settings) {
  return !settings.cloud.is_active_provider_configured();
}

}  // namespace marvokel::settings
