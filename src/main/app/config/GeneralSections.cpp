#include "app/config/GeneralSections.h"

#include "app/config/JsonFields.h"

namespace marvokel::config {

using json::Json;
using namespace fields;

Appearance read_appearance(const Json& value) {
  Appearance s;
  for_each_member(value, "appearance", [&](const std::string& key, const Json& v) {
    if (key == "mode") s.mode = read_text(v, "appearance.mode");
    else if (key == "theme") s.theme = read_text(v, "appearance.theme");
  });
  return s;
}

GeneralConfig read_general(const Json& value) {
  GeneralConfig s;
  for_each_member(value, "general", [&](const std::string& key, const Json& v) {
    const auto where = path("general", key);
    if (key == "startOnLogin") s.start_on_login = read_bool(v, where);
    else if (key == "playSoundOnScreenshot") s.play_sound_on_screenshot = read_bool(v, where);
    else if (key == "hideMenuBarIcon") s.hide_menu_bar_icon = read_bool(v, where);
    else if (key == "showDeletionNotifications") s.show_deletion_notifications = read_bool(v, where);
  });
  return s;
}

ScreenshotConfig read_screenshot(const Json& value) {
  ScreenshotConfig s;
  for_each_member(value, "screenshot", [&](const std::string& key, const Json& v) {
    const auto where = path("screenshot", key);
    if (key == "closeOnCopy") s.close_on_copy = read_bool(v, where);
    else if (key == "closeOnSave") s.close_on_save = read_bool(v, where);
    else if (key == "captureToClipboard") s.capture_to_clipboard = read_bool(v, where);
    else if (key == "autoCopyToClipboard") s.auto_copy_to_clipboard = read_bool(v, where);
    else if (key == "showPreview") s.show_preview = read_bool(v, where);
    else if (key == "hideDesktopIcons") s.hide_desktop_icons = read_bool(v, where);
    else if (key == "freezeScreen") s.freeze_screen = read_bool(v, where);
    else if (key == "format") s.format = read_text(v, where);
    else if (key == "multiImageAttachEdge") s.multi_image_attach_edge = read_text(v, where);
  });
  return s;
}

HistoryConfig read_history(const Json& value) {
  HistoryConfig s;
  for_each_member(value, "history", [&](const std::string& key, const Json& v) {
    const auto where = path("history", key);
    if (key == "enabled") s.enabled = read_bool(v, where);
    else if (key == "maxItems") s.max_items = read_number(v, where);
    else if (key == "filter") s.filter = read_text(v, where);
    else if (key == "sortOrder") s.sort_order = read_text(v, where);
    else if (key == "layout") s.layout = read_text(v, where);
  });
  return s;
}

OnboardingConfig read_onboarding(const Json& value) {
  OnboardingConfig s;
  for_each_member(value, "onboarding", [&](const std::string& key, const Json& v) {
    if (key == "completed") s.completed = read_bool(v, "onboarding.completed");
    else if (key == "skipped") s.skipped = read_bool(v, "onboarding.skipped");
  });
  return s;
}

StorageConfig read_storage(const Json& value) {
  StorageConfig s;
  for_each_member(value, "storage", [&](const std::string& key, const Json& v) {
    const auto where = path("storage", key);
    if (key == "screenshotsPath") s.screenshots_path = read_text(v, where);
    else if (key == "recordingsPath") s.recordings_path = read_text(v, where);
    else if (key == "namingPattern") s.naming_pattern = read_text(v, where);
  });
  return s;
}

SaveLocationsConfig read_save_locations(const Json& value) {
  SaveLocationsConfig s;
  for_each_member(value, "saveLocations", [&](const std::string& key, const Json& v) {
    if (key == "screenshot") s.screenshot = read_text(v, "saveLocations.screenshot");
    else if (key == "video") s.video = read_text(v, "saveLocations.video");
  });
  return s;
}

PreviewConfig read_preview(const Json& value) {
  PreviewConfig s;
  for_each_member(value, "preview", [&](const std::string& key, const Json& v) {
    const auto where = path("preview", key);
    if (key == "displayId") {
      if (v.is_null()) s.display_id.reset();
      else s.display_id = read_int64(v, where);
    } else if (key == "corner") {
      s.corner = read_text(v, where);
    } else if (key == "autoDismiss") {
      s.auto_dismiss = read_bool(v, where);
    } else if (key == "autoDismissSeconds") {
      s.auto_dismiss_seconds = read_number(v, where);
    }
  });
  return s;
}

ScrollCaptureConfig read_scroll_capture(const Json& value) {
  ScrollCaptureConfig s;
  for_each_member(value, "scrollCapture", [&](const std::string& key, const Json& v) {
    if (key == "autoScrollSpeed") s.auto_scroll_speed = read_text(v, "scrollCapture.autoScrollSpeed");
    else if (key == "maxHeight") s.max_height = read_number(v, "scrollCapture.maxHeight");
  });
  return s;
}

Json write_appearance(const Appearance& s) {
  Json j = Json::object();
  j["mode"] = s.mode;
  j["theme"] = s.theme;
  return j;
}

Json write_general(const GeneralConfig& s) {
  Json j = Json::object();
  j["startOnLogin"] = s.start_on_login;
  j["playSoundOnScreenshot"] = s.play_sound_on_screenshot;
  j["hideMenuBarIcon"] = s.hide_menu_bar_icon;
  j["showDeletionNotifications"] = s.show_deletion_notifications;
  return j;
}

Json write_screenshot(const ScreenshotConfig& s) {
  Json j = Json::object();
  j["closeOnCopy"] = s.close_on_copy;
  j["closeOnSave"] = s.close_on_save;
  j["captureToClipboard"] = s.capture_to_clipboard;
  j["autoCopyToClipboard"] = s.auto_copy_to_clipboard;
  j["showPreview"] = s.show_preview;
  j["hideDesktopIcons"] = s.hide_desktop_icons;
  j["freezeScreen"] = s.freeze_screen;
  j["format"] = s.format;
  j["multiImageAttachEdge"] = s.multi_image_attach_edge;
  return j;
}

Json write_history(const HistoryConfig& s) {
  Json j = Json::object();
  j["enabled"] = s.enabled;
  j["maxItems"] = s.max_items;
  j["filter"] = s.filter;
  j["sortOrder"] = s.sort_order;
  j["layout"] = s.layout;
  return j;
}

Json write_onboarding(const OnboardingConfig& s) {
  Json j = Json::object();
  j["completed"] = s.completed;
  j["skipped"] = s.skipped;
  return j;
}

Json write_storage(const StorageConfig& s) {
  Json j = Json::object();
  j["screenshotsPath"] = s.screenshots_path;
  j["recordingsPath"] = s.recordings_path;
  j["namingPattern"] = s.naming_pattern;
  return j;
}

Json write_save_locations(const SaveLocationsConfig& s) {
  Json j = Json::object();
  j["screenshot"] = s.screenshot;
  j["video"] = s.video;
  return j;
}

Json write_preview(const PreviewConfig& s) {
  Json j = Json::object();
  j["displayId"] = or_null(s.display_id);
  j["corner"] = s.corner;
  j["autoDismiss"] = s.auto_dismiss;
  j["autoDismissSeconds"] = s.auto_dismiss_seconds;
  return j;
}

Json write_scroll_capture(const ScrollCaptureConfig& s) {
  Json j = Json::object();
  j["autoScrollSpeed"] = s.auto_scroll_speed;
  j["maxHeight"] = s.max_height;
  return j;
}

}  // namespace marvokel::config
