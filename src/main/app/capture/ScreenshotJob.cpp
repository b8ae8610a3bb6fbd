#include "app/capture/ScreenshotJob.h"

#include <sys/stat.h>

#include <system_error>

#include <fmt/format.h>

#include "app/capture/CaptureFiles.h"
#include "app/daemon/DaemonRequests.h"
#include "common/files/PrivateTemp.h"
#include "common/json/Json.h"
#include "common/protocol/DaemonContract.h"
#include "common/protocol/ErrorCodes.h"

namespace marvokel::capture {
namespace {

namespace fs = std::filesystem;
namespace contract = protocol::DaemonContract;

// The daemon codes after which an empty temporary file can be taken as
// proof that nothing was written.
bool definite_failure(const daemon::DaemonError& error) {
  const auto* rpc = error.rpc_error();
  if (!rpc) return false;
  namespace code = protocol::error_code;
  return rpc->code == code::kCaptureFailed || rpc->code == code::kInvalidParams ||
         rpc->code == code::kMethodNotFound || rpc->code == code::kDaemonUnavailable;
}

ErrorChain map_daemon_error(const daemon::DaemonError& error, const fs::path& temporary) {
  if (definite_failure(error)) {
    struct stat info {};
    if (::lstat(temporary.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0) {
      std::error_code removed;
      if (fs::remove(temporary, removed) && !removed) return ErrorChain(error.text());
    }
  }
  return ErrorChain(error.text()).context(fmt::format("Capture data may be available at {}", temporary.string()));
}

std::vector<std::int64_t> wire_ids(const std::vector<std::uint32_t>& ids) { return {ids.begin(), ids.end()}; }

daemon::DaemonResult<void> capture_window_live(daemon::DaemonClient& client, std::uint32_t window_id,
                                               const fs::path& temporary) {
  using Screenshot = contract::Screenshot;
  auto failed = [](const daemon::DaemonError& error) {
    return std::unexpected(error.with_context("capture-window failed"));
  };
  if (auto running = client.check_running(); !running) return failed(running.error());
  json::Json params = json::Json::object();
  params["windowId"] = window_id;
  params["path"] = temporary.string();
  auto reply =
      client.request(Screenshot::module, contract::rawValue<Screenshot>(Screenshot::Method::captureWindow), params);
  if (!reply) return failed(reply.error());
  return {};
}

// The steps both jobs share around their daemon request.
template <typename Request>
CaptureJobResult run_job(ScreenshotJobInput input, Request request) {
  CaptureJobResult result;
  const fs::path destination = coordinator::capture_destination_path(input.folder, input.file_name);
  auto temporary = coordinator::create_temp_capture_file(destination);
  if (!temporary) {
    input.frozen_frame.reset();
    input.excluded_window_ids.clear();
    result.path = std::unexpected(temporary.error());
  } else {
    const bool cached = input.services.capture_generations->is_frozen_for(input.frozen_frame);
    daemon::DaemonResult<void> captured = request(input, *temporary, cached);
    input.frozen_frame.reset();  // the frozen frame is no longer needed
    if (!captured)
      result.path = std::unexpected(map_daemon_error(captured.error(), *temporary));
    else
      result.path = coordinator::inspect_capture_file(*temporary, destination, coordinator::kScreenshotProducedNoImage);
  }
  result.released = input.generation
                        ? input.services.capture_generations->release_when_done(*input.services.daemon, *input.generation)
                        : true;
  input.icon_hold.reset();
  input.icon_job.reset();
  return result;
}

}  // namespace

CaptureJobResult run_screenshot_job(ScreenshotJobInput input) {
  return run_job(std::move(input), [](const ScreenshotJobInput& in, const fs::path& temporary, bool cached) {
    daemon::CaptureAreaRequest request{.rect = in.area,
                                       .path = temporary.string(),
                                       .cached = cached,
                                       .window_id = std::nullopt,
                                       .excluded_window_ids = wire_ids(in.excluded_window_ids)};
    return daemon::capture_area(*in.services.daemon, request);
  });
}

CaptureJobResult capture_to_file(ScreenshotJobInput input) {
  return run_job(std::move(input), [](const ScreenshotJobInput& in, const fs::path& temporary, bool cached) {
    const std::uint32_t window_id = in.window_id.value_or(0);
    if (cached) {
      daemon::CaptureAreaRequest request{.rect = in.area,
                                         .path = temporary.string(),
                                         .cached = true,
                                         .window_id = window_id,
                                         .excluded_window_ids = std::vector<std::int64_t>{}};
      return daemon::capture_area(*in.services.daemon, request);
    }
    return capture_window_live(*in.services.daemon, window_id, temporary);
  });
}

}  // namespace marvokel::capture

namespace marvokel::capture::coordinator {

std::expected<std::filesystem::path, ErrorChain> temporary_capture_path(std::string_view prefix) {
  auto folder = files::private_temp_dir();
  if (!folder) return std::unexpected(ErrorChain(folder.error()).context("Could not prepare a temporary capture file"));
  return *folder / fmt::format("{}-{}.png", prefix, unique_token());
}

CaptureJobResult capture_selection_to_temp(state::Handles services, CaptureArea area, std::filesystem::path temporary,
                                           FrozenFrameGuard frozen_frame, std::vector<std::uint32_t> excluded_window_ids,
                                           std::optional<std::uint64_t> generation, IconJob icon_job) {
  CaptureJobResult result;
  const bool cached = services.capture_generations->is_frozen_for(frozen_frame);
  daemon::CaptureAreaRequest request{.rect = area,
                                     .path = temporary.string(),
                                     .cached = cached,
                                     .window_id = std::nullopt,
                                     .excluded_window_ids = wire_ids(excluded_window_ids)};
  auto captured = daemon::capture_area(*services.daemon, request);
  // The reservation goes first: the release below waits until no
  // reservation of the generation is left, this one included.
  frozen_frame.reset();
  result.released = generation ? services.capture_generations->release_when_done(*services.daemon, *generation) : true;
  icon_job.reset();
  if (!captured) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    result.path = std::unexpected(ErrorChain(captured.error().text()));
    return result;
  }
  result.path = std::move(temporary);
  return result;
}

}  // namespace marvokel::capture::coordinator
