#pragma once

#include <optional>
#include <string_view>

namespace marvokel::daemon {

// "--help" (or "-h") and "--version" as the first argument: the usage or
// "marvokel-daemon <version>" on standard output and the exit status 0. Runs
// before the toolkit starts, so it needs no display. Nothing for any other
// command line.
std::optional<int> answerInformational(int argc, char** argv, std::string_view version);

// The daemon's whole life: start-up, "system:ready", the standard-input
// reader and the run loop. Does not return: every way out ends the process
// (after the modules have finished their files, see DaemonExit).
[[noreturn]] void runDaemon(int argc, char** argv);

}  // namespace marvokel::daemon
