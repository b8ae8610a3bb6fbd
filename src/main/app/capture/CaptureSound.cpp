#include "app/capture/CaptureSound.h"

#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "common/process/ChildProcess.h"

namespace marvokel::capture {
namespace {

namespace fs = std::filesystem;

std::optional<fs::path> find_on_path(std::string_view program) {
  const char* path = std::getenv("PATH");
  if (!path) return std::nullopt;
  std::string_view rest(path);
  while (!rest.empty()) {
    const auto colon = rest.find(':');
    const std::string_view folder = rest.substr(0, colon);
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    if (folder.empty()) continue;
    const fs::path candidate = fs::path(folder) / program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::vector<std::string>> capture_sound_command() {
  std::error_code error;
  if (auto paplay = find_on_path("paplay"); paplay && fs::is_regular_file(kShutterSound, error))
    return std::vector<std::string>{paplay->string(), kShutterSound};
  if (auto canberra = find_on_path("canberra-gtk-play"))
    return std::vector<std::string>{canberra->string(), "--id", "camera-shutter"};
  return std::nullopt;
}

void play_capture_sound() {
  auto command = capture_sound_command();
  if (!command) return;
  auto child = process::ChildProcess::spawn(process::SpawnOptions{.argv = std::move(*command)});
  if (!child) return;
  (void)child->wait_for(kCaptureSoundTimeout);  // a player still running then is killed with its handle
}

}  // namespace marvokel::capture
