#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/process/ChildProcess.h"

namespace marvokel::test {

// An X server of the test's own (Xvfb, display number of its choosing), for
// tests whose global key grabs or system tray must not meet other tests'
// programs on the shared display. Stopped when dropped.
class PrivateDisplay {
 public:
  // `serverOptions` go to Xvfb as well (e.g. {"-extension", "Composite"}).
  explicit PrivateDisplay(int width = 1280, int height = 800, std::vector<std::string> serverOptions = {});
  PrivateDisplay(const PrivateDisplay&) = delete;
  PrivateDisplay& operator=(const PrivateDisplay&) = delete;

  // ":<n>", for DISPLAY.
  const std::string& name() const { return name_; }
  pid_t serverPid() const { return server_->pid(); }

  // Starts a program found on PATH on this display (stopped with the
  // display); answers its process id.
  pid_t start(std::vector<std::string> argv);

  // This process's environment with DISPLAY set to this display.
  std::vector<std::string> environment() const;

 private:
  std::optional<process::ChildProcess> server_;
  std::vector<process::ChildProcess> programs_;
  std::string name_;
};

// The full path of a program on PATH; empty when there is none.
std::string find_on_path(const std::string& program);

}  // namespace marvokel::test
