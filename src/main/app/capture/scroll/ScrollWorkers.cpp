#include "app/capture/scroll/ScrollWorkers.h"


#include <system_error>
#include <thread>

#include <fmt/format.h>
#include <fmt/std.h>

#include "app/capture/scroll/ScrollMailbox.h"
#include "app/daemon/DaemonClient.h"
#include "app/daemon/DaemonRequests.h"
#include "app/intents/DesktopIconHider.h"
#include "app/util/JobPool.h"
#include "common/json/Json.h"
#include "common/log/Log.h"
#include "common/protocol/DaemonContract.h"
#include "common/thread/ThreadName.h"

namespace marvokel::scroll {

namespace {

using Contract = protocol::DaemonContract::ScrollCapture;

template <typename Body>
bool spawn_named(const char* os_name, Body body, std::string& error) {
  try {
    std::thread([os_name, body = std::move(body)]() mutable {
      thread::set_current_name(os_name);
      body();
    }).detach();
    return true;
  } catch (const std::system_error& e) {
    error = e.what();
    return false;
  }
}

}  // namespace

std::expected<ScrollCaptureFinishResult, std::string> read_finish_result(const json::Json& reply) {
  if (!reply.is_object()) return std::unexpected("invalid finish reply: not an object");
  auto field = [&](const char* key) -> const json::Json* {
    auto it = reply.find(key);
    return it == reply.end() ? nullptr : &*it;
  };
  ScrollCaptureFinishResult result;
  const json::Json* success = field("success");
  if (!success || !success->is_boolean()) return std::unexpected("invalid finish reply: success");
  result.success = success->get<bool>();
  const json::Json* path = field("outputPath");
  if (!path || !path->is_string()) return std::unexpected("invalid finish reply: outputPath");
  result.output_path = path->get<std::string>();
  const std::pair<const char*, double*> numbers[] = {
      {"width", &result.width}, {"height", &result.height}, {"frameCount", &result.frame_count}};
  for (const auto& [key, slot] : numbers) {
    const json::Json* value = field(key);
    if (!value || !value->is_number()) return std::unexpected(fmt::format("invalid finish reply: {}", key));
    *slot = value->get<double>();
  }
  return result;
}

void run_finish_worker(const std::filesystem::path& destination, std::shared_ptr<ScrollMailbox> mailbox,
                       std::shared_ptr<daemon::DaemonClient> client, const TempFileMaker& make_temp) {
  auto fail = [&](daemon::DaemonError error) { mailbox->send_worker(Result{std::move(error)}); };
  auto temp = make_temp(destination);
  if (!temp) return fail(daemon::DaemonError::message(temp.error()));
  mailbox->send_worker(TempPath{*temp});

  if (auto running = client->check_running(); !running) return fail(running.error());
  const auto method = protocol::DaemonContract::rawValue<Contract>(Contract::Method::finish);
  auto sent = client->send_request(Contract::module, method, json::Json{{"outputPath", temp->string()}});
  if (!sent) return fail(sent.error());
  mailbox->send_worker(Submitted{});

  // Stitching takes as long as it takes.
  auto reply = client->await_reply_unlimited(Contract::module, method, std::move(sent->second));
  if (!reply) return fail(reply.error());
  auto result = read_finish_result(*reply);
  if (!result) return fail(daemon::DaemonError::message(result.error()));
  if (!result->success) return fail(daemon::DaemonError::message(std::string(kNoImage)));
  mailbox->send_worker(Result{});
}

bool spawn_finish_worker(std::filesystem::path destination, std::shared_ptr<ScrollMailbox> mailbox,
                         std::shared_ptr<daemon::DaemonClient> client, TempFileMaker make_temp, std::string& error) {
  return spawn_named(
      "scroll-finish",
      [destination = std::move(destination), mailbox = std::move(mailbox), client = std::move(client),
       make_temp = std::move(make_temp)] { run_finish_worker(destination, mailbox, client, make_temp); },
      error);
}

void run_scroll_cancel_worker(std::shared_ptr<daemon::DaemonClient> client, std::shared_ptr<ScrollMailbox> mailbox) {
  auto cancelled = daemon::cancel_scroll_capture(*client);
  mailbox->send_worker(CancelDone{cancelled ? std::nullopt : std::optional(cancelled.error().text())});
}

void spawn_cancel_worker(std::shared_ptr<daemon::DaemonClient> client, std::shared_ptr<ScrollMailbox> mailbox) {
  std::string error;
  if (spawn_named("scroll-cancel", [client, mailbox] { run_scroll_cancel_worker(client, mailbox); }, error)) return;
  log::error("scroll-capture", "failed to spawn cancel worker: {}", error);
  util::job_pool()->start(
      [client = std::move(client), mailbox = std::move(mailbox)] { run_scroll_cancel_worker(client, mailbox); });
}

void cancel_scroll_if_active(daemon::DaemonClient& client, std::atomic<bool>& active,
                             std::shared_ptr<intents::DesktopIconHold> hold) {
  if (active.load()) {
    auto cancelled = daemon::cancel_scroll_capture(client);
    active.store(false);
    if (!cancelled) log::error("scroll-capture", "cancel failed: {}", cancelled.error().text());
  }
  hold.reset();
}

ScrollOutput read_scroll_output(const ScrollOutputInputs& in, const CaptureInspector& inspect) {
  namespace fs = std::filesystem;
  if (in.discard) {
    if (in.temp_path) {
      std::error_code ec;
      fs::remove(*in.temp_path, ec);
      if (ec && ec != std::errc::no_such_file_or_directory) {
        log::error("scroll-capture", "failed to discard temporary output: {}", ec.message());
      }
    }
    return std::nullopt;
  }
  if (!in.outcome_present) return std::nullopt;
  if (in.error) {
    if (!in.temp_path) return std::unexpected(in.error->text());
    std::error_code ec;
    const auto size = fs::file_size(*in.temp_path, ec);
    if (ec) return std::unexpected(fmt::format("{}. Capture data may be available at {}", in.error->text(),
                                               in.temp_path->string()));
    if (size > 0) {
      return std::unexpected(
          fmt::format("{}. Capture data is available at {}", in.error->text(), in.temp_path->string()));
    }
    fs::remove(*in.temp_path, ec);
    return std::unexpected(std::string(kNoImage));
  }
  if (!in.temp_path) return std::unexpected(std::string(kNoTemporaryImage));
  auto final_path = inspect(*in.temp_path, in.destination, kNoImage);
  if (!final_path) return std::unexpected(final_path.error());
  return std::optional(*final_path);
}

}  // namespace marvokel::scroll
