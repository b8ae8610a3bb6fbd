#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace marvokel::test {

// The scripted fake daemon (marvokel-fake-daemon, see FakeDaemon.cpp for
// its steps), set up for one test: the script and a fresh log file are put in
// this process's environment, which the app's daemon client passes on.
// Unsets both again when dropped.
class FakeDaemon {
 public:
  explicit FakeDaemon(std::string_view script);
  ~FakeDaemon();
  FakeDaemon(const FakeDaemon&) = delete;
  FakeDaemon& operator=(const FakeDaemon&) = delete;

  static std::filesystem::path program();

  // Applies to the next start; call it only while no start can happen.
  void setScript(std::string_view script);

  // Every line the fakes wrote to the log so far.
  std::vector<std::string> logLines() const;
  // The request lines received, in order, across all starts.
  std::vector<std::string> received() const;
  // "<module> <method>" of each received request ("?" for what is unreadable).
  std::vector<std::string> receivedMethods() const;
  // The process id of every start, in order.
  std::vector<pid_t> starts() const;

 private:
  std::filesystem::path dir_;
  std::filesystem::path log_;
};

// True when `pid` names no process at all (not even a zombie awaiting its reap).
bool processGone(pid_t pid);

}  // namespace marvokel::test
