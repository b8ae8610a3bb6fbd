// What the app holds while it sits in the tray, beside flameshot's tray
// program in the same run: both are started on the desktop at hand (a
// window manager and a system tray, as /work/shared/tools/user-desktop
// gives), left alone for the idle time and measured from /proc (RSS, PSS and
// threads of the app with its daemon, and of flameshot); then each makes
// five area captures in turn, through the shortcut's own path (ours: the
// Ctrl+Shift+4 chord typed through XTEST; flameshot: the exec of
// `flameshot gui` that a shortcut bound to it runs) and a selection dragged
// with the pointer, and both are measured again after the settle time.
//
//   memory_bench [rounds] [idle seconds] [settle seconds]     (default: 1, 30, 60)
//
// MARVOKEL_BENCH_APP names another marvokel-app to run (with its daemon
// beside it), e.g. a copy kept from before a change. Each round starts both
// programs afresh with their own settings folders. MARVOKEL_BENCH_SMAPS
// names a folder that receives each process's /proc smaps at each reading,
// to see where the memory is.
#include <X11/keysym.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "AppBench.h"
#include "SystemTray.h"
#include "app/main/AppProgram.h"
#include "common/process/FindProgram.h"

namespace {

using namespace std::chrono_literals;
using marvokel::bench::Clock;
using marvokel::bench::XProbe;

const std::string kOverlayTitle = "Marvokel capture overlay";
constexpr int kCaptures = 5;

// What /proc tells of a group of processes, in MiB.
struct Memory {
  double rss = 0, pss = 0;
  int threads = 0;
};

// The number after "Name:" in a /proc status-like file; 0 when absent.
double field(const std::filesystem::path& file, const std::string& name) {
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with(name + ":")) continue;
    std::istringstream value(line.substr(name.size() + 1));
    double number = 0;
    value >> number;
    return number;
  }
  return 0;
}

// Copies of the processes' smaps, named after the reading and the program.
void keep_smaps(const std::vector<pid_t>& pids, const std::string& reading) {
  const char* folder = std::getenv("MARVOKEL_BENCH_SMAPS");
  if (!folder || !*folder) return;
  std::filesystem::create_directories(folder);
  for (const pid_t pid : pids) {
    const std::filesystem::path proc = "/proc/" + std::to_string(pid);
    std::ifstream comm(proc / "comm");
    std::string name;
    std::getline(comm, name);
    // Read as a stream: /proc files tell no size for a plain copy to go by.
    std::ifstream smaps(proc / "smaps");
    std::ofstream(std::filesystem::path(folder) / (reading + "-" + name + ".smaps")) << smaps.rdbuf();
  }
}

Memory memory_of(const std::vector<pid_t>& pids) {
  Memory sum;
  for (const pid_t pid : pids) {
    const std::filesystem::path proc = "/proc/" + std::to_string(pid);
    sum.rss += field(proc / "status", "VmRSS") / 1024;
    sum.pss += field(proc / "smaps_rollup", "Pss") / 1024;
    sum.threads += static_cast<int>(field(proc / "status", "Threads"));
  }
  return sum;
}

// The app and the daemon it started.
std::vector<pid_t> app_and_daemon(pid_t app) {
  std::vector<pid_t> pids{app};
  for (const auto& [child, exe] : marvokel::test::children_of(app))
    if (exe.filename() == "marvokel-daemon") pids.push_back(child);
  return pids;
}

std::size_t files_in(const std::filesystem::path& folder) {
  std::error_code ec;
  std::size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (entry.is_regular_file()) ++count;
  return count;
}

// A shown window covering the whole screen, of `pid` or of anyone (0).
bool full_screen_window(XProbe& probe, pid_t pid) {
  for (const auto& shown : probe.shown_top_levels()) {
    if (pid && shown.pid != static_cast<std::uint32_t>(pid)) continue;
    if (shown.rect.width >= probe.screen_width() && shown.rect.height >= probe.screen_height()) return true;
  }
  return false;
}

bool overlay_shown(XProbe& probe) {
  for (const auto& shown : probe.shown_top_levels())
    if (shown.title == kOverlayTitle) return true;
  return false;
}

// One capture: the selection is dragged once the picture to select on is on
// screen, and the capture counts once its file is written and the screen is
// back to the desktop.
bool drag_and_wait(XProbe& probe, const std::filesystem::path& folder, std::size_t files_before, pid_t cover_owner,
                   std::chrono::milliseconds look = 500ms) {
  // Mapped is not yet painted nor taking the pointer: a user looks first.
  const auto looked = Clock::now() + look;
  marvokel::bench::wait_until(probe, [&] { return Clock::now() >= looked; }, look);
  probe.drag(400, 300, 900, 650);
  return marvokel::bench::wait_until(
             probe, [&] { return files_in(folder) > files_before && !full_screen_window(probe, cover_owner); }, 20s)
      .has_value();
}

class Ours {
 public:
  Ours(const std::string& program, pid_t tray, XProbe& probe) : probe_(probe) {
    std::filesystem::create_directories(folders_.config);
    std::filesystem::create_directories(saved_);
    // A user who finished onboarding; captures saved to a folder of the run.
    std::ofstream(folders_.config / "config.json")
        << R"({"onboarding": {"completed": true}, "saveLocations": {"screenshot": ")" << saved_.string() << R"("}})";
    app_.emplace(std::vector<std::string>{program},
                 marvokel::test::environment_with(folders_.environment(std::nullopt)));
    up_ = marvokel::bench::wait_until(probe, [&] { return probe.embedded_window(app_->pid(), tray).has_value(); }, 30s)
              .has_value();
  }
  bool up() const { return up_; }
  Memory memory() const { return memory_of(app_and_daemon(app_->pid())); }
  Memory app_memory() const { return memory_of({app_->pid()}); }
  void keep_smaps(const std::string& reading) const { ::keep_smaps(app_and_daemon(app_->pid()), reading); }

  bool capture() {
    const std::size_t before = files_in(saved_);
    probe_.type_chord({XK_Control_L, XK_Shift_L, XK_4});
    if (!marvokel::bench::wait_until(probe_, [&] { return overlay_shown(probe_); }, 15s)) return false;
    return drag_and_wait(probe_, saved_, before, app_->pid());
  }
  std::string stop() { return app_->stop(); }

 private:
  XProbe& probe_;
  marvokel::test::AppFolders folders_;
  std::filesystem::path saved_ = folders_.home / "Pictures" / "Marvokel";
  std::optional<marvokel::test::Program> app_;
  bool up_ = false;
};

class Flameshot {
 public:
  Flameshot(const std::filesystem::path& program, pid_t tray, XProbe& probe) : program_(program), probe_(probe) {
    const auto settings = folders_.home / ".config" / "flameshot";
    std::filesystem::create_directories(settings);
    std::filesystem::create_directories(saved_);
    // As a user who has dismissed its first-run texts, with its tray icon.
    std::ofstream(settings / "flameshot.ini") << "[General]\nshowHelp=false\nshowStartupLaunchMessage=false\n"
                                                 "showDesktopNotification=false\n";
    environment_ = marvokel::test::environment_with(
        {{"HOME", folders_.home.string()}, {"XDG_CONFIG_HOME", (folders_.home / ".config").string()}});
    tray_program_.emplace(std::vector<std::string>{program_.string()}, environment_);
    up_ = marvokel::bench::wait_until(
              probe, [&] { return probe.embedded_window(tray_program_->pid(), tray).has_value(); }, 30s)
              .has_value();
  }
  bool up() const { return up_; }
  Memory memory() const { return memory_of({tray_program_->pid()}); }
  void keep_smaps(const std::string& reading) const { ::keep_smaps({tray_program_->pid()}, reading); }

  bool capture() {
    const std::size_t before = files_in(saved_);
    marvokel::test::Program gui({program_.string(), "gui", "--accept-on-select", "--path", saved_.string()},
                                environment_);
    // Its picture is a window of the tray program or of the gui one.
    if (!marvokel::bench::wait_until(probe_, [&] { return full_screen_window(probe_, 0); }, 15s)) return false;
    // It takes the pointer a while after its window maps; a drag before that is lost.
    const bool saved = drag_and_wait(probe_, saved_, before, 0, 1500ms);
    if (!saved) std::fprintf(stderr, "flameshot gui said:\n%s", gui.stop().c_str());
    gui.wait_exit(15s);
    return saved;
  }
  std::string stop() { return tray_program_->stop(); }

 private:
  std::filesystem::path program_;
  XProbe& probe_;
  marvokel::test::AppFolders folders_;
  std::filesystem::path saved_ = folders_.home / "Pictures";
  std::vector<std::string> environment_;
  std::optional<marvokel::test::Program> tray_program_;
  bool up_ = false;
};

struct Reading {
  Memory ours, ours_app, peer;
  std::string load;
};

void print_reading(const char* phase, const Reading& r, bool with_peer) {
  std::printf("| %s | %.1f | %.1f | %.1f | %.1f | %d |", phase, r.ours_app.rss, r.ours.rss - r.ours_app.rss, r.ours.rss,
              r.ours.pss, r.ours.threads);
  if (with_peer)
    std::printf(" %.1f | %.1f | %d | %.2f | %.2f |", r.peer.rss, r.peer.pss, r.peer.threads, r.ours.rss / r.peer.rss,
                r.ours.pss / r.peer.pss);
  else
    std::printf(" - | - | - | - | - |");
  std::printf(" %s |\n", r.load.c_str());
}

// Waits `time` with the display's events drained: nothing is pressed meanwhile.
void stay_idle(XProbe& probe, std::chrono::seconds time) {
  const auto until = Clock::now() + time;
  marvokel::bench::wait_until(probe, [&] { return Clock::now() >= until; }, time + 1s);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
  const auto idle = std::chrono::seconds(argc > 2 ? std::max(1, std::atoi(argv[2])) : 30);
  const auto settle = std::chrono::seconds(argc > 3 ? std::max(1, std::atoi(argv[3])) : 60);
  const char* other_app = std::getenv("MARVOKEL_BENCH_APP");
  const std::string program = other_app && *other_app ? other_app : marvokel::test::app_program();
  const auto flameshot = marvokel::process::find_program("flameshot");
  if (!flameshot) std::printf("flameshot is not installed: no peer run (apt-get install flameshot)\n\n");

  XProbe probe;
  probe.watch_screen();
  std::optional<marvokel::test::Program> own_tray;
  const auto tray = marvokel::bench::system_tray(own_tray);
  if (!tray) return 1;
  if (!marvokel::bench::wait_until(probe, [&] { return probe.tray_present(); }, 15s)) {
    std::fprintf(stderr, "memory_bench: no system tray took the tray selection\n");
    return 1;
  }
  probe.move_pointer(40, 40);

  std::printf("| MiB, %lds idle / %lds after %d captures | app RSS | daemon RSS | ours RSS | ours PSS | ours threads |"
              " flameshot RSS | flameshot PSS | flameshot threads | RSS ours/flameshot | PSS ours/flameshot |"
              " load |\n",
              static_cast<long>(idle.count()), static_cast<long>(settle.count()), kCaptures);
  std::printf("| --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- |\n");
  int failures = 0;
  for (int round = 0; round < rounds; ++round) {
    // Both start together and meet the same load; their captures alternate.
    Ours ours(program, *tray, probe);
    std::optional<Flameshot> peer;
    if (flameshot) peer.emplace(*flameshot, *tray, probe);
    if (!ours.up()) {
      std::fprintf(stderr, "memory_bench: no tray icon of ours in round %d\n%s", round, ours.stop().c_str());
      return 1;
    }
    if (peer && !peer->up()) {
      std::fprintf(stderr, "memory_bench: no tray icon of flameshot in round %d\n%s", round, peer->stop().c_str());
      return 1;
    }
    auto read = [&](const std::string& reading) {
      ours.keep_smaps(reading);
      if (peer) peer->keep_smaps(reading);
      return Reading{ours.memory(), ours.app_memory(), peer ? peer->memory() : Memory{},
                     marvokel::bench::load_average()};
    };
    stay_idle(probe, idle);
    const Reading at_idle = read("idle");
    for (int i = 0; i < kCaptures; ++i) {
      if (!ours.capture()) {
        std::fprintf(stderr, "memory_bench: our capture %d of round %d did not finish\n", i, round);
        ++failures;
      }
      if (peer && !peer->capture()) {
        std::fprintf(stderr, "memory_bench: flameshot's capture %d of round %d did not finish\n", i, round);
        ++failures;
      }
    }
    const Reading right_after = read("captured");
    stay_idle(probe, settle);
    const Reading settled = read("settled");
    print_reading("idle after launch", at_idle, peer.has_value());
    print_reading("right after the captures", right_after, peer.has_value());
    print_reading("settled after the captures", settled, peer.has_value());
    const std::string log = ours.stop();
    if (failures) std::fprintf(stderr, "memory_bench: the app said:\n%s", log.c_str());
    if (peer) peer->stop();
  }
  return failures ? 1 : 0;
}
