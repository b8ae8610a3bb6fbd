#include "support/PrivateDisplay.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace marvokel::test {
namespace {

constexpr std::chrono::milliseconds kServerStartWait{20000};

}  // namespace

std::string find_on_path(const std::string& program) {
  std::istringstream path(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(path, dir, ':')) {
    const auto candidate = std::filesystem::path(dir) / program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return {};
}

PrivateDisplay::PrivateDisplay(int width, int height, std::vector<std::string> serverOptions) {
  const std::string xvfb = find_on_path("Xvfb");
  if (xvfb.empty()) throw std::runtime_error("Xvfb is not installed");
  process::SpawnOptions options;
  // Xvfb picks a free display number and writes it to standard output.
  options.argv = {xvfb, "-displayfd", "1", "-screen", "0", std::to_string(width) + "x" + std::to_string(height) + "x24",
                  "-nolisten", "tcp", "-noreset"};
  options.argv.insert(options.argv.end(), serverOptions.begin(), serverOptions.end());
  options.pipe_stdout = true;
  auto server = process::ChildProcess::spawn(options);
  if (!server) throw std::runtime_error("cannot start Xvfb: " + server.error());
  server_.emplace(std::move(*server));

  std::string number;
  const auto deadline = std::chrono::steady_clock::now() + kServerStartWait;
  while (number.empty() || number.back() != '\n') {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    pollfd entry{server_->stdout_fd().get(), POLLIN, 0};
    if (left <= 0 || ::poll(&entry, 1, static_cast<int>(left)) <= 0) throw std::runtime_error("Xvfb did not start");
    char buffer[32];
    const ssize_t n = ::read(entry.fd, buffer, sizeof buffer);
    if (n <= 0) throw std::runtime_error("Xvfb ended before naming its display");
    number.append(buffer, static_cast<std::size_t>(n));
  }
  number.pop_back();
  name_ = ":" + number;
}

std::vector<std::string> PrivateDisplay::environment() const {
  std::vector<std::string> out;
  for (char** entry = environ; *entry; ++entry) {
    const std::string text = *entry;
    if (!text.starts_with("DISPLAY=")) out.push_back(text);
  }
  out.push_back("DISPLAY=" + name_);
  return out;
}

pid_t PrivateDisplay::start(std::vector<std::string> argv) {
  const std::string program = find_on_path(argv.at(0));
  if (program.empty()) throw std::runtime_error(argv[0] + " is not installed");
  argv[0] = program;
  process::SpawnOptions options;
  options.argv = std::move(argv);
  options.environment = environment();
  auto child = process::ChildProcess::spawn(options);
  if (!child) throw std::runtime_error("cannot start " + options.argv[0] + ": " + child.error());
  programs_.push_back(std::move(*child));
  return programs_.back().pid();
}

}  // namespace marvokel::test
