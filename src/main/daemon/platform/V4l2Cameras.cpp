#include "daemon/platform/V4l2Cameras.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <system_error>

#include "common/os/UniqueFd.h"

namespace marvokel::daemon::v4l2 {
namespace {

namespace fs = std::filesystem;

std::optional<int> videoNumber(const std::string& name) {
  if (!name.starts_with("video")) return std::nullopt;
  int number = 0;
  const char* first = name.data() + 5;
  const char* last = name.data() + name.size();
  const auto [end, error] = std::from_chars(first, last, number);
  if (error != std::errc() || end != last || first == last) return std::nullopt;
  return number;
}

// Stable links to each device, by the device's real path.
std::map<fs::path, fs::path> byIdLinks(const fs::path& devDir) {
  std::map<fs::path, fs::path> links;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(devDir / "v4l" / "by-id", error)) {
    const fs::path target = fs::canonical(entry.path(), error);
    if (!error && !links.contains(target)) links.emplace(target, entry.path());
  }
  return links;
}

}  // namespace

std::vector<V4l2Camera> listV4l2Cameras(const std::string& devDir) {
  std::vector<std::pair<int, fs::path>> nodes;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(devDir, error)) {
    if (const auto number = videoNumber(entry.path().filename().string())) nodes.emplace_back(*number, entry.path());
  }
  std::sort(nodes.begin(), nodes.end());
  const auto links = byIdLinks(devDir);

  std::vector<V4l2Camera> cameras;
  for (const auto& [number, path] : nodes) {
    os::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd) continue;
    v4l2_capability capability{};
    if (::ioctl(fd.get(), VIDIOC_QUERYCAP, &capability) != 0) continue;
    const std::uint32_t caps =
        (capability.capabilities & V4L2_CAP_DEVICE_CAPS) ? capability.device_caps : capability.capabilities;
    if (!(caps & (V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_VIDEO_CAPTURE_MPLANE))) continue;
    const auto card = reinterpret_cast<const char*>(capability.card);
    const fs::path real = fs::canonical(path, error);
    const auto link = error ? links.end() : links.find(real);
    cameras.push_back({link != links.end() ? link->second.string() : path.string(),
                       std::string(card, ::strnlen(card, sizeof capability.card))});
  }
  return cameras;
}

}  // namespace marvokel::daemon::v4l2
