#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/protocol/WireRecords.h"
#include "daemon/core/LineWriter.h"
#include "daemon/core/Module.h"

namespace marvokel::daemon {

// Owns the modules by wire name and dispatches requests to them; answers the
// built-in "system" module itself. The table is filled before the run loop
// starts and never changes afterwards, so reading it needs no lock.
class Router {
 public:
  // `quit` runs after "quit" has been answered; it ends the process.
  Router(LineWriter& out, std::function<void()> quit);

  // Stores the module under its name, replacing one already stored there.
  void registerModule(std::unique_ptr<Module> module);

  // True exactly when the registered names are the given set.
  bool matchesModules(const std::set<std::string>& names) const;

  // Registered names, ascending.
  std::vector<std::string> moduleNames() const;

  // Main thread only.
  void route(const protocol::Request& request);

  // Asks every module to finish for the end of the process; `done` runs
  // once all have (main thread).
  void finishModules(std::function<void()> done);
  // Every module's releaseIdleMemory (main thread).
  void releaseIdleMemory();

 private:
  void handleSystem(const protocol::Request& request);

  LineWriter& out_;
  std::function<void()> quit_;
  std::map<std::string, std::unique_ptr<Module>> modules_;
};

}  // namespace marvokel::daemon
