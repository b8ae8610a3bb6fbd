#pragma once

// GNOME's desktop background setting as a test's own (scripts/test keeps
// GSettings in memory, never the machine's): a schema compiled for the test
// and a key file under its own XDG_CONFIG_HOME naming `picture_uri`, for as
// long as the object lives. Processes started meanwhile (the daemon) read it.
// The setting is read only in a GNOME session: XDG_CURRENT_DESKTOP is the
// test's to set.

#include <filesystem>
#include <fstream>
#include <list>
#include <string>

#include <gtest/gtest.h>

#include "support/CommandOutput.h"
#include "support/MediaFixtures.h"
#include "support/ScopedEnv.h"
#include "support/TempTree.h"

namespace marvokel::test {

class GnomeSettings {
 public:
  explicit GnomeSettings(const std::string& picture_uri) {
    const std::filesystem::path schemas = folder_ / "schemas";
    std::filesystem::create_directories(schemas);
    std::ofstream(schemas / "org.gnome.desktop.background.gschema.xml") << R"(<schemalist>
  <schema id="org.gnome.desktop.background" path="/org/gnome/desktop/background/">
    <key name="picture-uri" type="s"><default>''</default></key>
    <key name="picture-uri-dark" type="s"><default>''</default></key>
    <key name="picture-options" type="s"><default>'zoom'</default></key>
  </schema>
</schemalist>
)";
    const auto compiled = command_output("glib-compile-schemas " + shell_quote(schemas.string()) + " 2>&1");
    EXPECT_EQ(compiled.status, 0) << compiled.out;
    const std::filesystem::path key_file = folder_ / "config/glib-2.0/settings/keyfile";
    std::filesystem::create_directories(key_file.parent_path());
    std::ofstream(key_file) << "[org/gnome/desktop/background]\npicture-uri='" << picture_uri
                            << "'\npicture-options='zoom'\n";
    env_.emplace_back("GSETTINGS_BACKEND", std::string("keyfile"));
    env_.emplace_back("GSETTINGS_SCHEMA_DIR", schemas.string());
    env_.emplace_back("XDG_CONFIG_HOME", (folder_ / "config").string());
  }

 private:
  TempTree folder_;
  std::list<ScopedEnv> env_;
};

}  // namespace marvokel::test
