#include "daemon/platform/DesktopPictureSetting.h"

#include <gio/gio.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include "support/ScopedEnv.h"

namespace marvokel::daemon::backends {
namespace {

// GSettings keeps its values in memory here: nothing reaches the desktop's own settings.
class DesktopPictureSettingTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { setenv("GSETTINGS_BACKEND", "memory", 1); }

  void SetUp() override {
    background = g_settings_new("org.gnome.desktop.background");
    iface = g_settings_new("org.gnome.desktop.interface");
  }
  void TearDown() override {
    g_object_unref(background);
    g_object_unref(iface);
  }

  GSettings* background = nullptr;
  GSettings* iface = nullptr;
};

TEST(GnomeSession, IsOneOfTheNamesOfTheCurrentDesktop) {
  for (const char* gnome : {"GNOME", "gnome", "ubuntu:GNOME", "GNOME-Classic:GNOME", "GNOME-Flashback:GNOME"}) {
    EXPECT_TRUE(isGnomeSession(gnome)) << gnome;
  }
  for (const char* other : {"", "openbox", "i3", "KDE", "XFCE", "GNOME-Classic", "X-Cinnamon", "Budgie:GNOME-ish", ":"}) {
    EXPECT_FALSE(isGnomeSession(other)) << other;
  }
}

TEST_F(DesktopPictureSettingTest, OnlyAGnomeSessionReadsTheSetting) {
  g_settings_set_string(background, "picture-options", "zoom");
  g_settings_set_string(iface, "color-scheme", "default");
  g_settings_set_string(background, "picture-uri", "file:///usr/share/images/desktop-base/desktop-background.xml");
  for (const char* other : {"openbox", "i3", "KDE"}) {
    test::ScopedEnv desktop("XDG_CURRENT_DESKTOP", other);
    EXPECT_EQ(desktopPictureSettingPath(), std::nullopt) << other;
  }
  test::ScopedEnv none("XDG_CURRENT_DESKTOP", std::nullopt);
  EXPECT_EQ(desktopPictureSettingPath(), std::nullopt);
  test::ScopedEnv gnome("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
  EXPECT_EQ(desktopPictureSettingPath(), "/usr/share/images/desktop-base/desktop-background.xml");
}

TEST_F(DesktopPictureSettingTest, ThePictureUriOfTheColourSchemeBecomesALocalPath) {
  test::ScopedEnv gnome("XDG_CURRENT_DESKTOP", "GNOME");
  g_settings_set_string(background, "picture-options", "zoom");
  g_settings_set_string(iface, "color-scheme", "default");
  g_settings_set_string(background, "picture-uri", "file:///home/someone/Pictures/sea%20view.jpg");
  g_settings_set_string(background, "picture-uri-dark", "file:///home/someone/Pictures/night.jpg");
  EXPECT_EQ(desktopPictureSettingPath(), "/home/someone/Pictures/sea view.jpg");

  g_settings_set_string(iface, "color-scheme", "prefer-dark");
  EXPECT_EQ(desktopPictureSettingPath(), "/home/someone/Pictures/night.jpg");
  // A dark scheme without a dark picture keeps the light one.
  g_settings_set_string(background, "picture-uri-dark", "");
  EXPECT_EQ(desktopPictureSettingPath(), "/home/someone/Pictures/sea view.jpg");

  // No picture shown, or none on this machine's disks.
  g_settings_set_string(background, "picture-options", "none");
  EXPECT_EQ(desktopPictureSettingPath(), std::nullopt);
  g_settings_set_string(background, "picture-options", "zoom");
  g_settings_set_string(background, "picture-uri", "https://example.com/wall.jpg");
  EXPECT_EQ(desktopPictureSettingPath(), std::nullopt);
  g_settings_set_string(background, "picture-uri", "");
  EXPECT_EQ(desktopPictureSettingPath(), std::nullopt);
}

}  // namespace
}  // namespace marvokel::daemon::backends
