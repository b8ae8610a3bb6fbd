// The system tray that the app benchmarks' icons go into: the trayer already
// running on $DISPLAY (as in /work/shared/tools/user-desktop), else one
// started here and kept in `own` until the caller drops it.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "AppBench.h"
#include "app/main/AppProgram.h"
#include "support/PrivateDisplay.h"

namespace marvokel::bench {

inline std::optional<pid_t> system_tray(std::optional<test::Program>& own) {
  if (const auto running = program_on_display("trayer")) return running;
  const std::string trayer = test::find_on_path("trayer");
  if (trayer.empty()) {
    std::fprintf(stderr, "no trayer on PATH (apt-get install trayer)\n");
    return std::nullopt;
  }
  own.emplace(std::vector<std::string>{trayer, "--edge", "top", "--align", "right", "--widthtype", "request",
                                       "--height", "24", "--SetDockType", "true"},
              test::environment_with({}));
  return own->pid();
}

}  // namespace marvokel::bench
