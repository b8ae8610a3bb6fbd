#pragma once

namespace marvokel::daemon {

// The daemon's whole life: start-up, "system:ready", the standard-input
// reader and the run loop. Does not return: every way out ends the process.
[[noreturn]] void runDaemon(int argc, char** argv);

// SIGINT and SIGTERM end the process at once with status 0; a closed output
// pipe no longer kills it (writes just fail).
void setupSignalHandlers();

}  // namespace marvokel::daemon
