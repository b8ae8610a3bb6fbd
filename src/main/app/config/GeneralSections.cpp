#include "app/config/GeneralSections.h"

#include <array>

#include "common/json/PathFields.h"

namespace marvokel::config {

namespace fields = json::fields;

using json::Json;
using fields::Field;

namespace {

const std::array<Field<Appearance>, 2> kAppearance{{
    {"mode", &Appearance::mode},
    {"theme", &Appearance::theme},
}};

const std::array<Field<GeneralConfig>, 4> kGeneral{{
    {"startOnLogin", &GeneralConfig::start_on_login},
    {"playSoundOnScreenshot", &GeneralConfig::play_sound_on_screenshot},
    {"hideMenuBarIcon", &GeneralConfig::hide_menu_bar_icon},
    {"showDeletionNotifications", &GeneralConfig::show_deletion_notifications},
}};

const std::array<Field<ScreenshotConfig>, 9> kScreenshot{{
    {"closeOnCopy", &ScreenshotConfig::close_on_copy},
    {"closeOnSave", &ScreenshotConfig::close_on_save},
    {"captureToClipboard", &ScreenshotConfig::capture_to_clipboard},
    {"autoCopyToClipboard", &ScreenshotConfig::auto_copy_to_clipboard},
    {"showPreview", &ScreenshotConfig::show_preview},
    {"hideDesktopIcons", &ScreenshotConfig::hide_desktop_icons},
    {"freezeScreen", &ScreenshotConfig::freeze_screen},
    {"format", &ScreenshotConfig::format},
    {"multiImageAttachEdge", &ScreenshotConfig::multi_image_attach_edge},
}};

const std::array<Field<HistoryConfig>, 5> kHistory{{
    {"enabled", &HistoryConfig::enabled},
    {"maxItems", &HistoryConfig::max_items},
    {"filter", &HistoryConfig::filter},
    {"sortOrder", &HistoryConfig::sort_order},
    {"layout", &HistoryConfig::layout},
}};

const std::array<Field<OnboardingConfig>, 2> kOnboarding{{
    {"completed", &OnboardingConfig::completed},
    {"skipped", &OnboardingConfig::skipped},
}};

const std::array<Field<StorageConfig>, 3> kStorage{{
    {"screenshotsPath", &StorageConfig::screenshots_path},
    {"recordingsPath", &StorageConfig::recordings_path},
    {"namingPattern", &StorageConfig::naming_pattern},
}};

const std::array<Field<SaveLocationsConfig>, 2> kSaveLocations{{
    {"screenshot", &SaveLocationsConfig::screenshot},
    {"video", &SaveLocationsConfig::video},
}};

const std::array<Field<PreviewConfig>, 4> kPreview{{
    {"displayId", &PreviewConfig::display_id},
    {"corner", &PreviewConfig::corner},
    {"autoDismiss", &PreviewConfig::auto_dismiss},
    {"autoDismissSeconds", &PreviewConfig::auto_dismiss_seconds},
}};

const std::array<Field<ScrollCaptureConfig>, 2> kScrollCapture{{
    {"autoScrollSpeed", &ScrollCaptureConfig::auto_scroll_speed},
    {"maxHeight", &ScrollCaptureConfig::max_height},
}};

}  // namespace

Appearance read_appearance(const Json& v) { return fields::read_record<Appearance>(v, "appearance", kAppearance); }
GeneralConfig read_general(const Json& v) { return fields::read_record<GeneralConfig>(v, "general", kGeneral); }
ScreenshotConfig read_screenshot(const Json& v) {
  return fields::read_record<ScreenshotConfig>(v, "screenshot", kScreenshot);
}
HistoryConfig read_history(const Json& v) { return fields::read_record<HistoryConfig>(v, "history", kHistory); }
OnboardingConfig read_onboarding(const Json& v) {
  return fields::read_record<OnboardingConfig>(v, "onboarding", kOnboarding);
}
StorageConfig read_storage(const Json& v) { return fields::read_record<StorageConfig>(v, "storage", kStorage); }
SaveLocationsConfig read_save_locations(const Json& v) {
  return fields::read_record<SaveLocationsConfig>(v, "saveLocations", kSaveLocations);
}
PreviewConfig read_preview(const Json& v) { return fields::read_record<PreviewConfig>(v, "preview", kPreview); }
ScrollCaptureConfig read_scroll_capture(const Json& v) {
  return fields::read_record<ScrollCaptureConfig>(v, "scrollCapture", kScrollCapture);
}

Json write_appearance(const Appearance& s) { return fields::write_record<Appearance>(s, kAppearance); }
Json write_general(const GeneralConfig& s) { return fields::write_record<GeneralConfig>(s, kGeneral); }
Json write_screenshot(const ScreenshotConfig& s) { return fields::write_record<ScreenshotConfig>(s, kScreenshot); }
Json write_history(const HistoryConfig& s) { return fields::write_record<HistoryConfig>(s, kHistory); }
Json write_onboarding(const OnboardingConfig& s) { return fields::write_record<OnboardingConfig>(s, kOnboarding); }
Json write_storage(const StorageConfig& s) { return fields::write_record<StorageConfig>(s, kStorage); }
Json write_save_locations(const SaveLocationsConfig& s) {
  return fields::write_record<SaveLocationsConfig>(s, kSaveLocations);
}
Json write_preview(const PreviewConfig& s) { return fields::write_record<PreviewConfig>(s, kPreview); }
Json write_scroll_capture(const ScrollCaptureConfig& s) {
  return fields::write_record<ScrollCaptureConfig>(s, kScrollCapture);
}

}  // namespace marvokel::config
