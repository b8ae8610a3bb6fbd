#include "app/config/SettingsConfig.h"

#include "app/config/JsonFields.h"
#include "common/json/Json.h"
#include "common/json/PrettyWriter.h"

namespace marvokel::config {

using json::Json;

namespace {

Json to_document(const SettingsConfig& r) {
  Json j = Json::object();
  j["appearance"] = write_appearance(r.appearance);
  j["general"] = write_general(r.general);
  j["screenshot"] = write_screenshot(r.screenshot);
  j["shortcuts"] = write_shortcuts(r.shortcuts);
  j["editor"] = write_editor(r.editor);
  j["wallpaper"] = write_wallpaper(r.wallpaper);
  j["history"] = write_history(r.history);
  j["onboarding"] = write_onboarding(r.onboarding);
  j["cloud"] = write_cloud(r.cloud);
  j["recording"] = write_recording(r.recording);
  j["storage"] = write_storage(r.storage);
  j["saveLocations"] = write_save_locations(r.save_locations);
  j["preview"] = write_preview(r.preview);
  j["allInOne"] = write_all_in_one(r.all_in_one);
  j["scrollCapture"] = write_scroll_capture(r.scroll_capture);
  return j;
}

}  // namespace

std::string SettingsConfig::serialize(const SettingsConfig& record) { return json::write_pretty(to_document(record)); }

bool SettingsConfig::all_finite(const SettingsConfig& record) { return json::all_finite(to_document(record)); }

std::expected<SettingsConfig, std::string> SettingsConfig::deserialize(std::string_view bytes) {
  auto document = json::parse_strict(bytes);
  if (!document) return std::unexpected(document.error());
  SettingsConfig r;
  try {
    fields::for_each_member(*document, "settings", [&](const std::string& key, const Json& v) {
      if (key == "appearance") r.appearance = read_appearance(v);
      else if (key == "general") r.general = read_general(v);
      else if (key == "screenshot") r.screenshot = read_screenshot(v);
      else if (key == "shortcuts") r.shortcuts = read_shortcuts(v);
      else if (key == "editor") r.editor = read_editor(v);
      else if (key == "wallpaper") r.wallpaper = read_wallpaper(v);
      else if (key == "history") r.history = read_history(v);
      else if (key == "onboarding") r.onboarding = read_onboarding(v);
      else if (key == "cloud") r.cloud = read_cloud(v);
      else if (key == "recording") r.recording = read_recording(v);
      else if (key == "storage") r.storage = read_storage(v);
      else if (key == "saveLocations") r.save_locations = read_save_locations(v);
      else if (key == "preview") r.preview = read_preview(v);
      else if (key == "allInOne") r.all_in_one = read_all_in_one(v);
      else if (key == "scrollCapture") r.scroll_capture = read_scroll_capture(v);
    });
  } catch (const fields::ReadError& e) {
    return std::unexpected(std::string(e.what()));
  }
  return r;
}

}  // namespace marvokel::config
