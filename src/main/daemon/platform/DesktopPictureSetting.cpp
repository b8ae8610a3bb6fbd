#include "daemon/platform/DesktopPictureSetting.h"

#include <gio/gio.h>

#include <cstdlib>
#include <memory>

#include "common/text/Ascii.h"

namespace marvokel::daemon::backends {

namespace {

struct GObjectUnref {
  void operator()(gpointer p) const { g_object_unref(p); }
};
struct GFree {
  void operator()(gpointer p) const { g_free(p); }
};
using Settings = std::unique_ptr<GSettings, GObjectUnref>;
using GString = std::unique_ptr<gchar, GFree>;

// Opening a schema that is not installed aborts the process: look it up first.
Settings openSettings(const char* schemaId) {
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  if (source == nullptr) return nullptr;
  GSettingsSchema* schema = g_settings_schema_source_lookup(source, schemaId, TRUE);
  if (schema == nullptr) return nullptr;
  g_settings_schema_unref(schema);
  return Settings(g_settings_new(schemaId));
}

bool hasKey(GSettings* settings, const char* key) {
  GSettingsSchema* schema = nullptr;
  g_object_get(settings, "settings-schema", &schema, nullptr);
  const bool has = schema != nullptr && g_settings_schema_has_key(schema, key);
  if (schema != nullptr) g_settings_schema_unref(schema);
  return has;
}

std::string readString(GSettings* settings, const char* key) {
  if (!hasKey(settings, key)) return {};
  GString value(g_settings_get_string(settings, key));
  return value ? std::string(value.get()) : std::string();
}

}  // namespace

bool isGnomeSession(std::string_view currentDesktop) {
  while (!currentDesktop.empty()) {
    const std::size_t end = currentDesktop.find(':');
    if (text::equals_ignoring_ascii_case(currentDesktop.substr(0, end), "GNOME")) return true;
    if (end == std::string_view::npos) break;
    currentDesktop.remove_prefix(end + 1);
  }
  return false;
}

std::optional<std::string> desktopPictureSettingPath() {
  const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
  if (desktop == nullptr || !isGnomeSession(desktop)) return std::nullopt;
  Settings background = openSettings("org.gnome.desktop.background");
  if (!background) return std::nullopt;
  if (readString(background.get(), "picture-options") == "none") return std::nullopt;

  std::string uri;
  if (Settings iface = openSettings("org.gnome.desktop.interface")) {
    if (readString(iface.get(), "color-scheme") == "prefer-dark") uri = readString(background.get(), "picture-uri-dark");
  }
  if (uri.empty()) uri = readString(background.get(), "picture-uri");
  if (uri.empty()) return std::nullopt;

  GString path(g_filename_from_uri(uri.c_str(), nullptr, nullptr));
  if (!path) return std::nullopt;
  return std::string(path.get());
}

}  // namespace marvokel::daemon::backends
