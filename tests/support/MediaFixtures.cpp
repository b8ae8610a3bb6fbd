#include "support/MediaFixtures.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <fstream>
#include <sstream>

#include "support/CommandOutput.h"

namespace marvokel::test {

namespace {

// /proc/<pid>/stat: "pid (comm) state ppid ..."; comm may hold spaces.
bool read_stat(pid_t pid, std::string& comm, char& state, pid_t& ppid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(in, text)) return false;
  const auto open = text.find('('), close = text.rfind(')');
  if (open == std::string::npos || close == std::string::npos) return false;
  comm = text.substr(open + 1, close - open - 1);
  std::istringstream rest(text.substr(close + 1));
  rest >> state >> ppid;
  return static_cast<bool>(rest);
}

}  // namespace

std::string shell_quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

bool make_media(const std::filesystem::path& out, const std::string& arguments) {
  const std::string line =
      "ffmpeg -y -hide_banner -loglevel error -nostdin " + arguments + " " + shell_quote(out.string()) + " 2>&1";
  const auto result = command_output(line);
  if (result.status != 0) {
    ADD_FAILURE() << "ffmpeg failed (" << result.status << "): " << line << "\n" << result.out;
    return false;
  }
  return true;
}

bool make_movie(const std::filesystem::path& out, const std::string& lavfi_source, const std::string& codec_arguments) {
  return make_media(out, "-f lavfi -i " + shell_quote(lavfi_source) + " " + codec_arguments);
}

bool make_time_coded_movie(const std::filesystem::path& out, int width, int height, int rate, double seconds) {
  const std::string source = "nullsrc=s=" + std::to_string(width) + "x" + std::to_string(height) +
                             ":r=" + std::to_string(rate) + ":d=" + std::to_string(seconds) +
                             ",format=gray,geq=lum='N*" + std::to_string(kTimeCodeStep) + "'";
  return make_movie(out, source, "-c:v ffv1 -pix_fmt gray");
}

int time_code_of(const unsigned char* bgra_pixel) {
  return static_cast<int>(std::lround(static_cast<double>(bgra_pixel[1]) / kTimeCodeStep));
}

std::vector<pid_t> children_named(const std::string& command) {
  std::vector<pid_t> found;
  const pid_t self = ::getpid();
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string comm;
    char state = 0;
    pid_t ppid = 0;
    const pid_t pid = static_cast<pid_t>(std::stol(name));
    if (read_stat(pid, comm, state, ppid) && ppid == self && comm == command && state != 'Z') found.push_back(pid);
  }
  return found;
}

bool wait_process_end(pid_t pid, std::chrono::milliseconds limit) {
  const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (fd < 0) return errno == ESRCH;  // already reaped
  // A pidfd turns readable when the process ends.
  pollfd p{fd, POLLIN, 0};
  int n;
  do {
    n = ::poll(&p, 1, static_cast<int>(limit.count()));
  } while (n < 0 && errno == EINTR);
  ::close(fd);
  return n > 0;
}

bool process_alive(pid_t pid) {
  std::string comm;
  char state = 0;
  pid_t ppid = 0;
  if (!read_stat(pid, comm, state, ppid)) return false;
  return state != 'Z' && state != 'X';
}

bool started_by_this_process(pid_t pid) {
  const pid_t self = ::getpid();
  std::string comm;
  char state = 0;
  for (pid_t ppid = 0; pid > 1; pid = ppid) {
    if (pid == self) return true;
    if (!read_stat(pid, comm, state, ppid)) return false;
  }
  return false;
}

}  // namespace marvokel::test
