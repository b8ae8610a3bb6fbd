#include "daemon/platform/DesktopPictureSetting.h"

#include <gio/gio.h>

#include <cstdlib>
#include <expected>
#include <memory>
#include <string>

#include "common/os/SharedLibrary.h"
#include "common/text/Ascii.h"

namespace marvokel::daemon::backends {

namespace {

// GIO and what it pulls in (GObject, libmount, libselinux, ...) are loaded
// when a GNOME session's settings are first read, not at the daemon's start:
// elsewhere they would only sit in its memory.
#define MARVOKEL_GIO_FUNCTIONS(X) \
  X(g_filename_from_uri) \
  X(g_free) \
  X(g_object_get) \
  X(g_object_unref) \
  X(g_settings_get_string) \
  X(g_settings_new) \
  X(g_settings_schema_has_key) \
  X(g_settings_schema_source_get_default) \
  X(g_settings_schema_source_lookup) \
  X(g_settings_schema_unref)

struct GioApi {
  os::SharedLibrary library;
#define MARVOKEL_GIO_POINTER(name) decltype(&::name) name = nullptr;
  MARVOKEL_GIO_FUNCTIONS(MARVOKEL_GIO_POINTER)
#undef MARVOKEL_GIO_POINTER
};

std::expected<GioApi, std::string> load_gio() {
  auto library = os::SharedLibrary::open("libgio-2.0.so.0");
  if (!library) return std::unexpected(library.error());
  GioApi api{.library = std::move(*library)};
  bool complete = true;
  // The GLib and GObject functions come from the libraries GIO loads.
#define MARVOKEL_GIO_BIND(name) complete = api.library.bind(api.name, #name) && complete;
  MARVOKEL_GIO_FUNCTIONS(MARVOKEL_GIO_BIND)
#undef MARVOKEL_GIO_BIND
  if (!complete) return std::unexpected(std::string("libgio-2.0.so.0 lacks a function the desktop settings need"));
  return api;
}

const std::expected<GioApi, std::string>& loaded_gio() {
  static const std::expected<GioApi, std::string> api = load_gio();
  return api;
}

// Only after loaded_gio() succeeded.
const GioApi& gio() { return *loaded_gio(); }

struct GObjectUnref {
  void operator()(gpointer p) const { gio().g_object_unref(p); }
};
struct GFree {
  void operator()(gpointer p) const { gio().g_free(p); }
};
using Settings = std::unique_ptr<GSettings, GObjectUnref>;
using GString = std::unique_ptr<gchar, GFree>;

// Opening a schema that is not installed aborts the process: look it up first.
Settings openSettings(const char* schemaId) {
  GSettingsSchemaSource* source = gio().g_settings_schema_source_get_default();
  if (source == nullptr) return nullptr;
  GSettingsSchema* schema = gio().g_settings_schema_source_lookup(source, schemaId, TRUE);
  if (schema == nullptr) return nullptr;
  gio().g_settings_schema_unref(schema);
  return Settings(gio().g_settings_new(schemaId));
}

bool hasKey(GSettings* settings, const char* key) {
  GSettingsSchema* schema = nullptr;
  gio().g_object_get(settings, "settings-schema", &schema, nullptr);
  const bool has = schema != nullptr && gio().g_settings_schema_has_key(schema, key);
  if (schema != nullptr) gio().g_settings_schema_unref(schema);
  return has;
}

std::string readString(GSettings* settings, const char* key) {
  if (!hasKey(settings, key)) return {};
  GString value(gio().g_settings_get_string(settings, key));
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
  if (!loaded_gio()) return std::nullopt;
  Settings background = openSettings("org.gnome.desktop.background");
  if (!background) return std::nullopt;
  if (readString(background.get(), "picture-options") == "none") return std::nullopt;

  std::string uri;
  if (Settings iface = openSettings("org.gnome.desktop.interface")) {
    if (readString(iface.get(), "color-scheme") == "prefer-dark") uri = readString(background.get(), "picture-uri-dark");
  }
  if (uri.empty()) uri = readString(background.get(), "picture-uri");
  if (uri.empty()) return std::nullopt;

  GString path(gio().g_filename_from_uri(uri.c_str(), nullptr, nullptr));
  if (!path) return std::nullopt;
  return std::string(path.get());
}

}  // namespace marvokel::daemon::backends
