#include "app/config/SettingsConfig.h"

#include "common/json/PathFields.h"
#include "common/json/Json.h"
#include "common/json/PrettyWriter.h"

namespace marvokel::config {

namespace fields = json::fields;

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

namespace {

// Reads section `key` into its member, or gives the member its default when
// `value` is null; false for a key that names no section.
template <auto Member, auto Read>
void apply_section(SettingsConfig& r, const Json* value) {
  if (value != nullptr) r.*Member = Read(*value);
  else r.*Member = SettingsConfig{}.*Member;
}

struct Section {
  std::string_view key;
  void (*apply)(SettingsConfig&, const Json*);
};

const Section kSections[] = {
    {"appearance", apply_section<&SettingsConfig::appearance, read_appearance>},
    {"general", apply_section<&SettingsConfig::general, read_general>},
    {"screenshot", apply_section<&SettingsConfig::screenshot, read_screenshot>},
    {"shortcuts", apply_section<&SettingsConfig::shortcuts, read_shortcuts>},
    {"editor", apply_section<&SettingsConfig::editor, read_editor>},
    {"wallpaper", apply_section<&SettingsConfig::wallpaper, read_wallpaper>},
    {"history", apply_section<&SettingsConfig::history, read_history>},
    {"onboarding", apply_section<&SettingsConfig::onboarding, read_onboarding>},
    {"cloud", apply_section<&SettingsConfig::cloud, read_cloud>},
    {"recording", apply_section<&SettingsConfig::recording, read_recording>},
    {"storage", apply_section<&SettingsConfig::storage, read_storage>},
    {"saveLocations", apply_section<&SettingsConfig::save_locations, read_save_locations>},
    {"preview", apply_section<&SettingsConfig::preview, read_preview>},
    {"allInOne", apply_section<&SettingsConfig::all_in_one, read_all_in_one>},
    {"scrollCapture", apply_section<&SettingsConfig::scroll_capture, read_scroll_capture>},
};

const Section* find_section(const std::string& key) {
  for (const Section& section : kSections)
    if (section.key == key) return &section;
  return nullptr;
}

}  // namespace

std::expected<SettingsConfig, std::string> SettingsConfig::deserialize(std::string_view bytes) {
  auto document = json::parse_strict(bytes);
  if (!document) return std::unexpected(document.error());
  SettingsConfig r;
  try {
    fields::for_each_member(*document, "settings", [&](const std::string& key, const Json& v) {
      if (const Section* section = find_section(key)) section->apply(r, &v);
    });
  } catch (const fields::ReadError& e) {
    return std::unexpected(std::string(e.what()));
  }
  return r;
}

}  // namespace marvokel::config
