#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace marvokel::test {

struct CommandResult {
  int status = -1;  // the exit status; -1 when the command did not exit normally
  std::string out;  // everything it wrote to standard output
};

// Runs a shell command line (for outside reference tools) and collects its
// standard output.
inline CommandResult command_output(const std::string& command) {
  CommandResult result;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, n);
  const int status = ::pclose(pipe);
  if (status != -1 && WIFEXITED(status)) result.status = WEXITSTATUS(status);
  return result;
}

}  // namespace marvokel::test
