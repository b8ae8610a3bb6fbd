#pragma once

#include <atomic>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/daemon/DaemonError.h"
#include "common/json/JsonFwd.h"

namespace marvokel::daemon {
class DaemonClient;
}
namespace marvokel::intents {
class DesktopIconHold;
}

// The slow daemon requests of a scroll capture and the reading of its output.
// The finish and cancel workers run on threads of their own (they wait for
// the daemon without a time limit) and report only into the session's
// mailbox; the rest run as background jobs.
namespace marvokel::scroll {

class ScrollMailbox;

inline constexpr std::string_view kNoImage = "The scroll capture produced no image";
inline constexpr std::string_view kNoTemporaryImage = "The scroll capture produced no temporary image";

// Creates the hidden temporary output file next to the destination.
using TempFileMaker = std::function<std::expected<std::filesystem::path, std::string>(const std::filesystem::path&)>;
// Checks a written capture and moves it to its final name next to the
// destination; the message is the error for an empty file.
using CaptureInspector = std::function<std::expected<std::filesystem::path, std::string>(
    const std::filesystem::path& temp, const std::filesystem::path& destination, std::string_view empty_message)>;

// The daemon's answer to "finish"; only `success` is acted on.
struct ScrollCaptureFinishResult {
  bool success = false;
  std::string output_path;
  double width = 0;
  double height = 0;
  double frame_count = 0;
};
std::expected<ScrollCaptureFinishResult, std::string> read_finish_result(const json::Json& reply);

// Body of the "scroll-capture-finish" thread.
void run_finish_worker(const std::filesystem::path& destination, std::shared_ptr<ScrollMailbox> mailbox,
                       std::shared_ptr<daemon::DaemonClient> client, const TempFileMaker& make_temp);
// Starts that thread; false when it cannot be created (`error` says why).
bool spawn_finish_worker(std::filesystem::path destination, std::shared_ptr<ScrollMailbox> mailbox,
                         std::shared_ptr<daemon::DaemonClient> client, TempFileMaker make_temp, std::string& error);

// Body of the "scroll-capture-cancel" thread: exactly one CancelDone.
void run_scroll_cancel_worker(std::shared_ptr<daemon::DaemonClient> client, std::shared_ptr<ScrollMailbox> mailbox);
// Starts that thread, or runs the worker as a background job when the thread
// cannot be created.
void spawn_cancel_worker(std::shared_ptr<daemon::DaemonClient> client, std::shared_ptr<ScrollMailbox> mailbox);

// When a scroll capture is active: cancel it in the daemon and clear the
// flag. The hold is dropped in every case. Blocking.
void cancel_scroll_if_active(daemon::DaemonClient& client, std::atomic<bool>& active,
                             std::shared_ptr<intents::DesktopIconHold> hold);

struct ScrollOutputInputs {
  bool outcome_present = false;
  std::optional<daemon::DaemonError> error;
  std::filesystem::path destination;
  std::optional<std::filesystem::path> temp_path;
  bool discard = false;
};

// What the ended session shows: nothing, an error text, or the final path.
using ScrollOutput = std::expected<std::optional<std::filesystem::path>, std::string>;
ScrollOutput read_scroll_output(const ScrollOutputInputs& inputs, const CaptureInspector& inspect);

}  // namespace marvokel::scroll
