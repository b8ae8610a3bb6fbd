// From starting the built marvokel-app to its tray icon shown in the system
// tray: the time runs from the exec until a window of the app's process sits
// embedded and shown inside the tray's window (XEmbed). Each run is a fresh
// start with its own settings folder (onboarding done) and the real daemon
// built beside the app; the app is stopped before the next run.
//
//   tray_bench [runs] [app]     (default: 10 runs of the built marvokel-app;
//                               another app binary, e.g. a copy kept from
//                               before a change, to compare in one run)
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
  const std::string program = argc > 2 ? argv[2] : marvokel::test::app_program();
  XProbe probe;
  std::optional<marvokel::test::Program> own_tray;
  pid_t tray = 0;
  if (const auto running = marvokel::bench::program_on_display("trayer")) {
    tray = *running;
  } else {
    const std::string trayer = marvokel::test::find_on_path("trayer");
    if (trayer.empty()) {
      std::fprintf(stderr, "tray_bench: no trayer on PATH (apt-get install trayer)\n");
      return 1;
    }
    own_tray.emplace(std::vector<std::string>{trayer, "--edge", "top", "--align", "right", "--widthtype", "request",
                                              "--height", "24", "--SetDockType", "true"},
                     marvokel::test::environment_with({}));
    tray = own_tray->pid();
  }
  probe.watch_screen();
  if (!marvokel::bench::wait_until(probe, [&] { return probe.tray_present(); }, 15s)) {
    std::fprintf(stderr, "tray_bench: no system tray took the tray selection\n");
    return 1;
  }

  std::vector<double> shown_ms;
  std::size_t libraries = 0;
  for (int run = 0; run < runs; ++run) {
    marvokel::test::AppFolders folders;
    std::filesystem::create_directories(folders.config);
    std::ofstream(folders.config / "config.json") << R"({"onboarding": {"completed": true}})";
    const auto environment = marvokel::test::environment_with(folders.environment(std::nullopt));
    const auto started = Clock::now();
    marvokel::test::Program app({program}, environment);
    const auto shown =
        marvokel::bench::wait_until(probe, [&] { return probe.embedded_window(app.pid(), tray).has_value(); }, 30s);
    if (!shown) {
      std::fprintf(stderr, "tray_bench: no tray icon in run %d\n%s", run, app.stop().c_str());
      return 1;
    }
    shown_ms.push_back(std::chrono::duration<double, std::milli>(*shown - started).count());
    libraries = shared_objects_of(app.pid());
    app.stop();
    marvokel::bench::wait_until(probe, [&] { return !probe.embedded_window(app.pid(), tray).has_value(); }, 15s);
  }

  const auto figures = marvokel::bench::figures_of(shown_ms);
  std::printf("| tray icon (%d starts) | first ms | warm median ms | warm max ms | load |\n", figures.runs);
  std::printf("| --- | --- | --- | --- | --- |\n");
  std::printf("| exec to icon embedded in the tray (target <= 132) | %.1f | %.1f | %.1f | %s |\n", figures.first,
              figures.median_warm, figures.max_warm, marvokel::bench::load_average().c_str());
  std::printf("\nshared objects in the app once its icon showed: %zu\n", libraries);
  return 0;
}
