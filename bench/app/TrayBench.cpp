// From starting the built marvokel-app to its tray icon shown in the system
// tray: the time runs from the exec until a window of the app's process sits
// embedded and shown inside the tray's window (XEmbed). Each run is a fresh
// start with its own settings folder (onboarding done) and the real daemon
// built beside the app; the app is stopped before the next run.
//
//   tray_bench [runs] [app...]     (default: 10 runs of the built marvokel-app)
//
// With several app binaries (a copy kept from before a change, say, with its
// daemon beside it) their starts alternate, one of each per round, so that
// all of them meet the same load on a shared machine; a row for each.
//
// Uses the trayer already running on $DISPLAY (as in
// /work/shared/tools/user-desktop), else starts one. Run through
// bench/run-peers or by hand on an X display.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "AppBench.h"
#include "SystemTray.h"
#include "app/main/AppProgram.h"
#include "support/PrivateDisplay.h"

namespace {

using namespace std::chrono_literals;
using marvokel::bench::Clock;
using marvokel::bench::XProbe;

// Shared objects mapped into a process (each costs start-up time before main).
std::size_t shared_objects_of(pid_t pid) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::set<std::string> objects;
  for (std::string line; std::getline(maps, line);) {
    const auto slash = line.find('/');
    if (slash == std::string::npos) continue;
    const std::string path = line.substr(slash);
    if (path.find(".so") != std::string::npos) objects.insert(path);
  }
  return objects.size();
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(2, std::atoi(argv[1])) : 10;
  std::vector<std::string> programs(argv + std::min(argc, 2), argv + argc);
  if (programs.empty()) programs.push_back(marvokel::test::app_program());
  XProbe probe;
  std::optional<marvokel::test::Program> own_tray;
  const auto found_tray = marvokel::bench::system_tray(own_tray);
  if (!found_tray) return 1;
  const pid_t tray = *found_tray;
  probe.watch_screen();
  if (!marvokel::bench::wait_until(probe, [&] { return probe.tray_present(); }, 15s)) {
    std::fprintf(stderr, "tray_bench: no system tray took the tray selection\n");
    return 1;
  }

  std::vector<std::vector<double>> shown_ms(programs.size());
  std::vector<std::size_t> libraries(programs.size());
  for (int run = 0; run < runs; ++run) {
    for (std::size_t p = 0; p < programs.size(); ++p) {
      marvokel::test::AppFolders folders;
      std::filesystem::create_directories(folders.config);
      std::ofstream(folders.config / "config.json") << R"({"onboarding": {"completed": true}})";
      const auto environment = marvokel::test::environment_with(folders.environment(std::nullopt));
      const auto started = Clock::now();
      marvokel::test::Program app({programs[p]}, environment);
      const auto shown =
          marvokel::bench::wait_until(probe, [&] { return probe.embedded_window(app.pid(), tray).has_value(); }, 30s);
      if (!shown) {
        std::fprintf(stderr, "tray_bench: no tray icon in run %d of %s\n%s", run, programs[p].c_str(),
                     app.stop().c_str());
        return 1;
      }
      shown_ms[p].push_back(std::chrono::duration<double, std::milli>(*shown - started).count());
      libraries[p] = shared_objects_of(app.pid());
      app.stop();
      marvokel::bench::wait_until(probe, [&] { return !probe.embedded_window(app.pid(), tray).has_value(); }, 15s);
    }
  }

  std::printf("| tray icon (%d starts each) | first ms | warm median ms | warm max ms | shared objects | load |\n", runs);
  std::printf("| --- | --- | --- | --- | --- | --- |\n");
  for (std::size_t p = 0; p < programs.size(); ++p) {
    const auto figures = marvokel::bench::figures_of(shown_ms[p]);
    const std::string name = programs.size() == 1 ? std::string("exec to icon embedded in the tray (target <= 132)")
                                                  : programs[p];
    std::printf("| %s | %.1f | %.1f | %.1f | %zu | %s |\n", name.c_str(), figures.first, figures.median_warm,
                figures.max_warm, libraries[p], marvokel::bench::load_average().c_str());
  }
  return 0;
}
