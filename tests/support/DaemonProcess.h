#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json/JsonFwd.h"
#include "common/process/ChildProcess.h"

namespace marvokel::test {

// Path of a built program in the build's bin folder.
std::string builtProgram(std::string_view name);

// The built marvokel-daemon as its parent sees it: requests in on stdin,
// lines out on stdout, every wait bounded by a deadline.
class DaemonProcess {
 public:
  static constexpr std::chrono::milliseconds kDefaultWait{10000};

  DaemonProcess();
  explicit DaemonProcess(std::vector<std::string> argv);

  pid_t pid() const { return child_.pid(); }

  // Writes `text` as it is (add "\n" yourself).
  void write(std::string_view text);
  void closeStdin();

  // The next whole stdout line without "\n", or nothing at the deadline or
  // at end of output.
  std::optional<std::string> readLine(std::chrono::milliseconds wait = kDefaultWait);
  // The next line parsed as JSON; fails the test when it is not.
  json::Json readJson(std::chrono::milliseconds wait = kDefaultWait);
  // Reads and checks "system:ready".
  void expectReady();
  // True when stdout reaches its end before the deadline with no further line.
  bool outputEnds(std::chrono::milliseconds wait = kDefaultWait);

  std::optional<process::ExitStatus> waitExit(std::chrono::milliseconds wait = kDefaultWait);
  void signal(int sig) { child_.kill(sig); }
  std::string stderrText(std::chrono::milliseconds wait = kDefaultWait);

 private:
  enum class Fill { data, eof, timeout };
  Fill fill(std::chrono::steady_clock::time_point deadline);

  process::ChildProcess child_;
  std::string buffer_;
  bool eof_ = false;
};

}  // namespace marvokel::test
