#include "app/system/Startup.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/system/native/XdgAutostart.h"
#include "common/process/ChildProcess.h"
#include "support/LoggedErrors.h"
#include "support/ScopedEnv.h"
#include "support/StderrCapture.h"

namespace marvokel::startup {
namespace {

namespace fs = std::filesystem;
namespace autostart = native::xdg_autostart;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// desktop-file-validate's verdict and what it said.
struct Validation {
  bool ok;
  std::string output;
};

Validation validate(const fs::path& file) {
  const fs::path program = "/usr/bin/desktop-file-validate";
  if (!fs::exists(program)) return {false, "desktop-file-validate is not installed"};
  auto child = process::ChildProcess::spawn(
      {.argv = {program.string(), file.string()}, .pipe_stdout = true});
  if (!child) return {false, child.error()};
  std::string output;
  char buffer[4096];
  for (ssize_t n; (n = ::read(child->stdout_fd().get(), buffer, sizeof buffer)) > 0;) {
    output.append(buffer, static_cast<std::size_t>(n));
  }
  auto status = child->wait_for(std::chrono::seconds(30));
  // It exits 0 even for some hints; any output is a complaint.
  return {status && status->success() && output.empty(), output};
}

class LaunchAtLoginTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }

  fs::path root() const { return fs::path(dir.path().toStdString()); }
  LaunchAgent agent() const {
    return {root() / "config" / "autostart" / "marvokel-app.desktop",
            fs::path("/opt/Marvokel Tools & Co/bin/marvokel-app")};
  }

  QTemporaryDir dir;
};

TEST(AutostartExec, QuotesAndEscapesThePath) {
  struct Case {
    std::string path;
    std::string exec;
  };
  const Case cases[] = {
      {"/usr/bin/marvokel-app", R"("/usr/bin/marvokel-app")"},
      {"/opt/My Apps/a&b;c|d<e>f", R"("/opt/My Apps/a&b;c|d<e>f")"},
      // Quoting escapes " ` $ \ with a backslash; the string escapes then
      // double every backslash.
      {R"(/x/say"hi")", R"("/x/say\\"hi\\"")"},
      {"/x/$HOME/`id`", R"("/x/\\$HOME/\\`id\\`")"},
      {R"(/x/back\slash)", R"("/x/back\\\\slash")"},
      {"/x/100%/app", R"("/x/100%%/app")"},
      {"/x/line\nbreak\ttab", R"("/x/line\nbreak\ttab")"},
  };
  for (const Case& c : cases) EXPECT_EQ(autostart::exec_argument(c.path), c.exec) << c.path;
}

TEST_F(LaunchAtLoginTest, EntryPassesTheValidatorForAwkwardPaths) {
  const std::string paths[] = {
      "/opt/Marvokel Tools & Co/bin/marvokel-app",
      R"(/home/a "quoted" $dir/`tick`/back\slash/50%/marvokel-app)",
      "/home/\xC3\xA9t\xC3\xA9/bad-\xFF-byte/marvokel-app",
  };
  int index = 0;
  for (const std::string& executable : paths) {
    fs::path file = root() / ("entry-" + std::to_string(index++) + ".desktop");
    set_launch_at_login(true, LaunchAgent{file, fs::path(executable)});
    ASSERT_TRUE(fs::is_regular_file(file)) << executable;
    Validation v = validate(file);
    EXPECT_TRUE(v.ok) << executable << "\n" << read_file(file) << "\n" << v.output;
  }
}

TEST_F(LaunchAtLoginTest, EnablingWritesTheEntryAndDisablingRemovesIt) {
  LaunchAgent a = agent();
  EXPECT_FALSE(launch_at_login_enabled(a));
  set_launch_at_login(true, a);
  ASSERT_TRUE(launch_at_login_enabled(a)) << "autostart folder and entry are made";
  EXPECT_EQ(read_file(*a.file),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=Marvokel\n"
            "Exec=\"/opt/Marvokel Tools & Co/bin/marvokel-app\"\n"
            "Terminal=false\n");
  set_launch_at_login(false, a);
  EXPECT_FALSE(fs::exists(*a.file));
  // Again with nothing there: no error, nothing made.
  set_launch_at_login(false, a);
  EXPECT_FALSE(fs::exists(*a.file));
}

TEST_F(LaunchAtLoginTest, StartupSyncChangesOnlyWhatDiffers) {
  struct Case {
    const char* name;
    bool setting;
    bool entry_present;
    bool entry_after;
    bool keeps_old_content;
  };
  const Case cases[] = {
      {"on, present: untouched", true, true, true, true},
      {"on, switched off by the desktop: written again", true, true, true, false},
      {"on, missing: written", true, false, true, false},
      {"off, present: removed", false, true, false, false},
      {"off, missing: nothing", false, false, false, false},
  };
  const std::string hand_made = "[Desktop Entry]\nType=Application\nName=Edited by hand\nExec=true\n";
  for (const Case& c : cases) {
    LaunchAgent a = agent();
    fs::remove_all(root() / "config");
    if (c.entry_present) {
      bool switched_off = std::string_view(c.name).find("switched off") != std::string_view::npos;
      write_file(*a.file, switched_off ? hand_made + "Hidden=true\n" : hand_made);
    }
    sync_launch_at_login(c.setting, a);
    EXPECT_EQ(fs::is_regular_file(*a.file), c.entry_after) << c.name;
    if (c.keeps_old_content) {
      EXPECT_EQ(read_file(*a.file), hand_made) << c.name;
    } else if (c.entry_after) {
      EXPECT_EQ(read_file(*a.file), autostart::entry_content(a.executable->string())) << c.name;
    }
    if (!c.setting && !c.entry_present) {
      EXPECT_FALSE(fs::exists(root() / "config")) << c.name;
    }
  }
}

TEST_F(LaunchAtLoginTest, FailuresAreLoggedOrIgnoredButNeverThrown) {
  test::AllowLoggedErrors expected_errors;
  struct Case {
    const char* name;
    LaunchAgent agent;
    std::string log_start;  // empty: nothing logged
  };
  // The entry's place taken by a folder: the write itself fails.
  fs::path occupied = root() / "occupied" / "marvokel-app.desktop";
  fs::create_directories(occupied / "child");
  // Its folder cannot be made (a file is in the way): stop silently.
  write_file(root() / "blocked", "a file, not a folder");
  const Case cases[] = {
      {"write fails", {occupied, fs::path("/usr/bin/app")}, "[startup] failed to write launch agent: "},
      {"folder cannot be made", {root() / "blocked" / "autostart" / "x.desktop", fs::path("/usr/bin/app")}, ""},
      {"no home folder", {std::nullopt, fs::path("/usr/bin/app")}, ""},
      {"no executable path", {root() / "noexe" / "x.desktop", std::nullopt}, ""},
  };
  for (const Case& c : cases) {
    test::StderrCapture log;
    set_launch_at_login(true, c.agent);
    std::string text = log.text();
    if (c.log_start.empty()) {
      EXPECT_EQ(text, "") << c.name;
    } else {
      EXPECT_EQ(text.rfind(c.log_start, 0), 0u) << c.name << ": " << text;
      EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << c.name << ": " << text;
    }
  }
  EXPECT_TRUE(fs::is_directory(occupied)) << "the folder in the way is left alone";
  EXPECT_FALSE(fs::exists(root() / "noexe" / "x.desktop"));
}

TEST(AutostartEntry, DesktopSettingsSwitchItOffWithoutRemovingIt) {
  struct Case {
    const char* content;
    bool switched_off;
  };
  const Case cases[] = {
      {"[Desktop Entry]\nExec=x\n", false},
      {"[Desktop Entry]\nExec=x\nHidden=true\n", true},
      {"[Desktop Entry]\r\nHidden = true\r\n", true},
      {"[Desktop Entry]\nHidden=false\n", false},
      {"[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n", true},
      {"[Desktop Entry]\nX-GNOME-Autostart-enabled=true\n", false},
      // Only the main group counts.
      {"[Desktop Entry]\nExec=x\n[Desktop Action quit]\nHidden=true\n", false},
      {"# Hidden=true\n[Desktop Entry]\nExec=x\n", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(autostart::switched_off(c.content), c.switched_off) << c.content;
  }
}

TEST(LaunchAgentPath, FollowsTheXdgConfigFolder) {
  struct Case {
    std::optional<std::string> xdg_config_home;
    std::optional<std::string> home;
    std::optional<fs::path> expected;
  };
  const Case cases[] = {
      {"/cfg", "/home/u", fs::path("/cfg/autostart/marvokel-app.desktop")},
      {std::nullopt, "/home/u", fs::path("/home/u/.config/autostart/marvokel-app.desktop")},
      {"", "/home/u", fs::path("/home/u/.config/autostart/marvokel-app.desktop")},
      // A relative value is ignored, as the base-directory rules say.
      {"relative/cfg", "/home/u", fs::path("/home/u/.config/autostart/marvokel-app.desktop")},
      {std::nullopt, std::nullopt, std::nullopt},
      {std::nullopt, "", std::nullopt},
      // Never below the working folder.
      {std::nullopt, "relative/home", std::nullopt},
      {"relative/cfg", "relative/home", std::nullopt},
  };
  for (const Case& c : cases) {
    test::ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg_config_home);
    test::ScopedEnv home("HOME", c.home);
    EXPECT_EQ(launch_agent_path(), c.expected)
        << c.xdg_config_home.value_or("(unset)") << " " << c.home.value_or("(unset)");
  }
}

TEST(LaunchAgentOfThisProcess, StartsTheRunningProgram) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  test::ScopedEnv xdg("XDG_CONFIG_HOME", dir.path().toStdString());
  sync_launch_at_login(true);
  fs::path file = fs::path(dir.path().toStdString()) / "autostart" / "marvokel-app.desktop";
  ASSERT_TRUE(fs::is_regular_file(file));
  EXPECT_NE(read_file(file).find("Exec=\"" + fs::read_symlink("/proc/self/exe").string() + "\"\n"),
            std::string::npos)
      << read_file(file);
  set_launch_at_login(false);
  EXPECT_FALSE(fs::exists(file));
}

}  // namespace
}  // namespace marvokel::startup
