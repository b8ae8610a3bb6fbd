#include "support/FakeDaemon.h"

#include <signal.h>
#include <stdlib.h>

#include <cerrno>
#include <fstream>
#include <stdexcept>

#include "common/json/Json.h"
#include "support/DaemonProcess.h"

namespace marvokel::test {

FakeDaemon::FakeDaemon(std::string_view script) {
  std::string pattern = (std::filesystem::temp_directory_path() / "marvokel-fake-daemon.XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  dir_ = pattern;
  log_ = dir_ / "log";
  ::setenv("MARVOKEL_FAKE_DAEMON_LOG", log_.c_str(), 1);
  setScript(script);
}

FakeDaemon::~FakeDaemon() {
  ::unsetenv("MARVOKEL_FAKE_DAEMON_SCRIPT");
  ::unsetenv("MARVOKEL_FAKE_DAEMON_LOG");
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

std::filesystem::path FakeDaemon::program() { return builtProgram("marvokel-fake-daemon"); }

void FakeDaemon::setScript(std::string_view script) {
  ::setenv("MARVOKEL_FAKE_DAEMON_SCRIPT", std::string(script).c_str(), 1);
}

std::vector<std::string> FakeDaemon::logLines() const {
  std::vector<std::string> lines;
  std::ifstream in(log_);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> FakeDaemon::received() const {
  std::vector<std::string> lines;
  for (const auto& line : logLines())
    if (line.starts_with("in ")) lines.push_back(line.substr(3));
  return lines;
}

std::vector<std::string> FakeDaemon::receivedMethods() const {
  std::vector<std::string> methods;
  for (const auto& line : received()) {
    const auto request = json::parse_strict(line);
    if (!request || !request->is_object()) {
      methods.push_back("?");
      continue;
    }
    methods.push_back(request->value("module", "?") + " " + request->value("method", "?"));
  }
  return methods;
}

std::vector<pid_t> FakeDaemon::starts() const {
  std::vector<pid_t> pids;
  for (const auto& line : logLines())
    if (line.starts_with("start ")) pids.push_back(static_cast<pid_t>(std::stol(line.substr(6))));
  return pids;
}

bool processGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

}  // namespace marvokel::test
