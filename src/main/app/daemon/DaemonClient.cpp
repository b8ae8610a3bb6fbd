#include "app/daemon/DaemonClient.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "common/json/Json.h"
#include "common/log/Log.h"
#include "common/os/WriteAll.h"
#include "common/protocol/DaemonContract.h"
#include "common/protocol/ErrorCodes.h"
#include "common/protocol/WireRecords.h"
#include "common/text/LineSplitter.h"
#include "common/text/Utf8.h"
#include "common/thread/ThreadName.h"

namespace marvokel::daemon {
namespace {

using json::Json;
using System = protocol::DaemonContract::System;

constexpr std::string_view kShuttingDownText = "Daemon is shutting down";
constexpr std::string_view kReadyTimeoutText = "Daemon ready timeout";
constexpr std::string_view kExitedText = "Daemon exited";
constexpr std::string_view kStoppedText = "Daemon stopped";
constexpr std::string_view kUnavailableCode = protocol::error_code::kDaemonUnavailable;
constexpr std::size_t kReadBufferBytes = 8192;

void name_this_thread(const char* name) { thread::set_current_name(name); }

// Starts a detached thread; a thread that cannot be created is not reported
// (a start then ends by its ready time-out).
template <typename Fn>
void start_detached(Fn&& fn) {
  try {
    std::thread(std::forward<Fn>(fn)).detach();
  } catch (const std::system_error&) {
  }
}

}  // namespace

DaemonResult<json::Json> PendingReply::await_reply() && {
  return client->await_reply(module, method, id, std::move(receiver));
}

DaemonSubscription& DaemonSubscription::operator=(DaemonSubscription&& other) noexcept {
  if (this != &other) {
    release();
    client_ = std::move(other.client_);
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

DaemonSubscription::~DaemonSubscription() { release(); }

void DaemonSubscription::release() {
  if (auto client = client_.lock()) client->remove_listener(id_);
  client_.reset();
}

std::shared_ptr<DaemonClient> DaemonClient::create(std::filesystem::path daemon_path, DaemonClientOptions options) {
  return std::make_shared<DaemonClient>(Private{}, std::move(daemon_path), std::move(options));
}

DaemonClient::DaemonClient(Private, std::filesystem::path daemon_path, DaemonClientOptions options)
    : daemon_path_(std::move(daemon_path)), options_(std::move(options)) {}

// Any child still recorded is killed and reaped by its record's destructor.
DaemonClient::~DaemonClient() = default;

void DaemonClient::diagnostic(log::Level level, const std::string& line) const {
  if (options_.diagnostics) {
    options_.diagnostics(line);
    return;
  }
  log::write(level, line);
}

bool DaemonClient::is_running() const {
  std::lock_guard lock(child_mutex_);
  return child_.has_value();
}

DaemonResult<void> DaemonClient::check_running() {
  if (shutting_down_.load()) return std::unexpected(DaemonError::message(std::string(kShuttingDownText)));
  if (is_running()) return {};
  return ensure_started();
}

bool DaemonClient::start_logged() {
  auto started = ensure_started();
  if (!started) diagnostic(log::Level::error, fmt::format("[daemon] failed to start: {}", started.error().text()));
  return started.has_value();
}

DaemonResult<void> DaemonClient::ensure_started() {
  std::lock_guard start_lock(start_mutex_);
  if (shutting_down_.load()) return std::unexpected(DaemonError::message(std::string(kShuttingDownText)));
  if (is_running()) return {};

  process::SpawnOptions spawn_options;
  spawn_options.argv.push_back(daemon_path_.string());
  spawn_options.argv.insert(spawn_options.argv.end(), arguments_.begin(), arguments_.end());
  spawn_options.pipe_stdin = true;
  spawn_options.pipe_stdout = true;
  auto spawned = process::ChildProcess::spawn(spawn_options);
  if (!spawned) return std::unexpected(DaemonError::message(fmt::format("failed to spawn daemon: {}", spawned.error())));

  os::UniqueFd child_stdin = std::move(spawned->stdin_fd());
  os::UniqueFd child_stdout = std::move(spawned->stdout_fd());
  auto watch = spawned->exit_watch();
  const pid_t pid = spawned->pid();
  {
    std::lock_guard lock(child_mutex_);
    child_ = std::move(*spawned);
  }
  {
    std::lock_guard lock(stdin_mutex_);
    stdin_ = std::move(child_stdin);
  }

  auto [ready_sender, ready_receiver] = thread::make_slot_channel<ReadySignal>();
  std::expected<ReadySignal, thread::RecvError> outcome = std::unexpected(thread::RecvError::closed);
  bool shutting_down_before_threads = false;
  {
    std::lock_guard lock(ready_mutex_);
    if (shutting_down_.load())
      shutting_down_before_threads = true;
    else
      ready_slot_ = ready_sender;
  }

  if (shutting_down_before_threads) {
    outcome = ReadySignal::ShuttingDown;
  } else {
    auto self = shared_from_this();
    start_detached([self, fd = std::move(child_stdout), ready = ready_sender]() mutable {
      name_this_thread("daemon-reader");
      self->reader_loop(std::move(fd), std::move(ready));
    });
    start_detached([self, pid, watch = std::move(watch), ready = std::move(ready_sender)]() mutable {
      name_this_thread("daemon-watchdog");
      self->watchdog(pid, std::move(watch), std::move(ready));
    });
    outcome = ready_receiver.recv_until(std::chrono::steady_clock::now() + options_.timings.ready_timeout);
  }
  {
    std::lock_guard lock(ready_mutex_);
    ready_slot_.reset();
  }

  if (outcome && *outcome == ReadySignal::Ready) {
    restart_attempts_.store(0);
    return {};
  }
  // The exit handler has already dropped the child and failed the waiting requests.
  if (outcome && *outcome == ReadySignal::Exited) return std::unexpected(DaemonError::exited_before_ready());
  const bool timed_out = !outcome && outcome.error() == thread::RecvError::timeout;
  return abandon_start(timed_out ? kReadyTimeoutText : kShuttingDownText);
}

DaemonResult<void> DaemonClient::abandon_start(std::string_view text) {
  bool had_child = false;
  {
    std::lock_guard lock(child_mutex_);
    if (child_) {
      had_child = true;
      {
        std::lock_guard stdin_lock(stdin_mutex_);
        stdin_.reset();
      }
      child_->kill(SIGKILL);
      child_->wait();
      child_.reset();
      child_changed_.notify_all();
    }
  }
  // Gone already while not quitting: it ended on its own and its exit handler
  // has dealt with it.
  if (!had_child && !shutting_down_.load()) return std::unexpected(DaemonError::exited_before_ready());
  fail_pending(text);
  return std::unexpected(DaemonError::message(std::string(text)));
}

DaemonResult<std::pair<std::string, ReplyReceiver>> DaemonClient::send_request(std::string_view module,
                                                                                std::string_view method,
                                                                                std::optional<json::Json> params) {
  const std::uint64_t n = request_counter_.fetch_add(1);
  std::string id = fmt::format("req-{}", n);
  Json object = Json::object();
  object["id"] = id;
  object["module"] = std::string(module);
  object["method"] = std::string(method);
  object["params"] = params ? std::move(*params) : Json(nullptr);
  // Params that cannot be written fail here, before anything is started or sent.
  auto line = encode_line(object);
  if (!line)
    return std::unexpected(DaemonError::message(fmt::format("Request params cannot be encoded: {}", line.error())));

  for (int attempt = 0;; ++attempt) {
    bool stdin_absent;
    {
      std::lock_guard lock(stdin_mutex_);
      stdin_absent = !stdin_.valid();
    }
    if (stdin_absent && !shutting_down_.load()) {
      if (auto started = ensure_started(); !started) return std::unexpected(started.error());
    }

    auto [sender, receiver] = thread::make_slot_channel<ReplyOutcome>();
    {
      std::lock_guard lock(pending_mutex_);
      pending_.insert_or_assign(id, std::move(sender));
    }
    auto written = write_line(*line);
    if (written) return std::pair{std::move(id), std::move(receiver)};

    {
      std::lock_guard lock(pending_mutex_);
      pending_.erase(id);
    }
    {
      std::lock_guard lock(stdin_mutex_);
      stdin_absent = !stdin_.valid();
    }
    if (attempt == 0 && stdin_absent && !shutting_down_.load()) continue;
    return std::unexpected(DaemonError::message(fmt::format("Daemon stdin write failed: {}", written.error())));
  }
}

DaemonResult<std::pair<std::string, ReplyReceiver>> DaemonClient::send_request(std::string_view module,
                                                                                std::string_view method) {
  return send_request(module, method, std::nullopt);
}

DaemonResult<PendingReply> DaemonClient::start_request(std::string_view module, std::string_view method,
                                                       std::optional<json::Json> params) {
  auto sent = send_request(module, method, std::move(params));
  if (!sent) return std::unexpected(sent.error());
  return PendingReply{std::move(sent->first), std::move(sent->second), shared_from_this(), std::string(module),
                      std::string(method)};
}

DaemonResult<PendingReply> DaemonClient::start_request(std::string_view module, std::string_view method) {
  return start_request(module, method, std::nullopt);
}

std::expected<std::string, std::string> DaemonClient::encode_line(const json::Json& object) {
  auto text = json::write_compact(object, json::Solidus::plain);
  if (!text) return std::unexpected(text.error());
  std::string line;
  line.reserve(std::max<std::size_t>(128, text->size() + 1));
  line += *text;
  line += '\n';
  return line;
}

std::expected<void, std::string> DaemonClient::write_line(std::string_view line) {
  std::lock_guard lock(stdin_mutex_);
  if (!stdin_.valid()) return std::unexpected(std::string("Daemon stdin not writable"));
  if (auto written = os::write_all(stdin_.get(), line); !written) return std::unexpected(written.error().message());
  return {};
}

DaemonResult<json::Json> DaemonClient::await_reply(std::string_view module, std::string_view method,
                                                   const std::string& id, ReplyReceiver receiver) {
  auto received = receiver.recv_until(std::chrono::steady_clock::now() + options_.timings.reply_timeout);
  if (received) {
    if (*received) return std::move(**received);
    return std::unexpected(DaemonError::rpc(std::move(received->error())));
  }
  if (received.error() == thread::RecvError::timeout) {
    {
      std::lock_guard lock(pending_mutex_);
      pending_.erase(id);
    }
    return std::unexpected(DaemonError::message(fmt::format("Request timeout: {}.{}", module, method)));
  }
  return std::unexpected(DaemonError::message(fmt::format("Request dropped: {}.{}", module, method)));
}

DaemonResult<json::Json> DaemonClient::await_reply_unlimited(std::string_view module, std::string_view method,
                                                             ReplyReceiver receiver) {
  auto received = receiver.recv();
  if (!received) return std::unexpected(DaemonError::message(fmt::format("Request dropped: {}.{}", module, method)));
  if (*received) return std::move(**received);
  return std::unexpected(DaemonError::rpc(std::move(received->error())));
}

DaemonResult<json::Json> DaemonClient::request(std::string_view module, std::string_view method,
                                               std::optional<json::Json> params) {
  auto sent = send_request(module, method, std::move(params));
  if (!sent) return std::unexpected(sent.error());
  return await_reply(module, method, sent->first, std::move(sent->second));
}

DaemonResult<json::Json> DaemonClient::request(std::string_view module, std::string_view method) {
  return request(module, method, std::nullopt);
}

std::uint64_t DaemonClient::add_listener(EventListener listener) {
  const std::uint64_t id = listener_counter_.fetch_add(1);
  std::lock_guard lock(listeners_mutex_);
  listeners_.emplace(id, std::make_shared<const EventListener>(std::move(listener)));
  return id;
}

DaemonSubscription DaemonClient::subscribe(EventListener listener) {
  return DaemonSubscription(weak_from_this(), add_listener(std::move(listener)));
}

void DaemonClient::remove_listener(std::uint64_t id) {
  std::shared_ptr<const EventListener> removed;  // released outside the lock
  std::lock_guard lock(listeners_mutex_);
  if (auto it = listeners_.find(id); it != listeners_.end()) {
    removed = std::move(it->second);
    listeners_.erase(it);
  }
}

void DaemonClient::notify_listeners(const std::string& event, const json::Json& data) {
  std::vector<std::shared_ptr<const EventListener>> callbacks;
  {
    std::lock_guard lock(listeners_mutex_);
    callbacks.reserve(listeners_.size());
    for (const auto& [id, callback] : listeners_) callbacks.push_back(callback);
  }
  for (const auto& callback : callbacks) (*callback)(event, data);
}

void DaemonClient::fail_pending(std::string_view text) {
  std::unordered_map<std::string, ReplySender> taken;
  {
    std::lock_guard lock(pending_mutex_);
    taken.swap(pending_);
  }
  for (auto& [id, sender] : taken)
    sender.send(std::unexpected(DaemonRpcError{std::string(kUnavailableCode), std::string(text)}));
}

void DaemonClient::reader_loop(os::UniqueFd stdout_fd, ReadySender ready) {
  text::LineSplitter splitter(kMaxDaemonLineBytes);
  char buffer[kReadBufferBytes];
  auto dispatch = [&](const text::LineSplitter::Line& line) {
    if (!line) {
      diagnostic(log::Level::error, "[daemon] Failed to parse: <line longer than the limit>");
      return;
    }
    handle_line(*line, ready);
  };
  for (;;) {
    const ssize_t n = ::read(stdout_fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (const auto& line : splitter.feed(std::string_view(buffer, static_cast<std::size_t>(n)))) dispatch(line);
  }
  if (auto last = splitter.finish()) dispatch(*last);
  // The daemon's exit is reported by the watchdog, not here.
}

void DaemonClient::handle_line(std::string_view raw, const ReadySender& ready) {
  const std::string line = text::sanitize_utf8(raw);
  const std::string_view trimmed = text::trim_unicode_whitespace(line);
  if (trimmed.empty()) return;
  auto parsed = json::parse_strict(trimmed);
  if (!parsed) {
    diagnostic(log::Level::error, fmt::format("[daemon] Failed to parse: {}", line));
    return;
  }
  if (auto event = protocol::eventFromJson(*parsed)) {
    // A start that was waiting has succeeded: count restarts afresh before any
    // listener can act on the new daemon (and so before it can crash again).
    if (event->event == System::readyEvent && ready.send(ReadySignal::Ready)) restart_attempts_.store(0);
    notify_listeners(event->event, event->data ? event->data->value() : Json(nullptr));
    return;
  }
  auto reply = protocol::replyFromJson(*parsed);
  if (!reply) return;
  std::optional<ReplySender> sender;
  {
    std::lock_guard lock(pending_mutex_);
    if (auto it = pending_.find(reply->id); it != pending_.end()) {
      sender = std::move(it->second);
      pending_.erase(it);
    }
  }
  if (!sender) return;  // never sent, timed out or already failed
  if (reply->outcome)
    sender->send(std::move(*reply->outcome));
  else
    sender->send(std::unexpected(DaemonRpcError{reply->outcome.error().code, reply->outcome.error().message}));
}

void DaemonClient::watchdog(pid_t pid, std::expected<process::ExitWatch, std::string> watch, ReadySender ready) {
  std::expected<void, std::string> waited =
      watch ? watch->wait() : std::expected<void, std::string>(std::unexpected(watch.error()));
  if (waited) {
    on_child_exit(pid, ready);
    return;
  }
  diagnostic(log::Level::error, fmt::format("[daemon] failed to watch child exit: {}", waited.error()));
  for (;;) {
    {
      std::unique_lock lock(child_mutex_);
      if (!child_ || child_->pid() != pid) return;
      if (child_->wait_for(std::chrono::milliseconds(0))) break;
      // Woken early when the record is dropped; else look again after the interval.
      child_changed_.wait_for(lock, options_.timings.exit_poll_interval);
      if (!child_ || child_->pid() != pid) return;
    }
  }
  on_child_exit(pid, ready);
}

void DaemonClient::on_child_exit(pid_t pid, const ReadySender& ready) {
  {
    std::lock_guard lock(child_mutex_);
    if (!child_ || child_->pid() != pid) return;  // replaced, or removed by a failed start or shutdown
    if (!child_->wait_for(std::chrono::milliseconds(0))) return;
    {
      std::lock_guard stdin_lock(stdin_mutex_);
      stdin_.reset();
    }
    fail_pending(kExitedText);
    child_.reset();
    child_changed_.notify_all();
  }
  ready.send(ReadySignal::Exited);
  notify_listeners(std::string(System::exitEvent), Json(nullptr));
  if (!shutting_down_.load()) restart_with_backoff();
}

void DaemonClient::restart_with_backoff() {
  for (;;) {
    if (shutting_down_.load()) return;
    const std::uint32_t attempt = restart_attempts_.fetch_add(1);
    if (attempt >= options_.timings.max_restart_attempts) {
      diagnostic(log::Level::error, "[daemon] Max restart attempts reached");
      return;
    }
    const auto delay = options_.timings.restart_base_delay * (std::int64_t{1} << attempt);
    diagnostic(log::Level::warning,
               fmt::format("[daemon] Restarting in {}ms (attempt {})", delay.count(), attempt + 1));
    {
      std::unique_lock lock(wake_mutex_);
      wake_.wait_for(lock, delay, [&] { return shutting_down_.load(); });
    }
    if (shutting_down_.load() || is_running()) return;
    auto started = ensure_started();
    if (started) {
      restart_attempts_.store(0);
      return;
    }
    diagnostic(log::Level::error, fmt::format("[daemon] restart failed: {}", started.error().text()));
    // That child's own watchdog goes on with the policy.
    if (started.error().is_exited_before_ready()) return;
  }
}

void DaemonClient::shutdown() {
  if (options_.quit_preparation.release_desktop_icons) options_.quit_preparation.release_desktop_icons(*this);
  if (options_.quit_preparation.save_changed_settings) options_.quit_preparation.save_changed_settings();

  {
    std::lock_guard lock(wake_mutex_);
    shutting_down_.exchange(true);
  }
  wake_.notify_all();
  {
    std::lock_guard lock(ready_mutex_);
    if (ready_slot_) ready_slot_->send(ReadySignal::ShuttingDown);
    ready_slot_.reset();
  }

  std::lock_guard start_lock(start_mutex_);
  Json quit = Json::object();
  quit["id"] = "quit";
  quit["module"] = std::string(System::module);
  quit["method"] = std::string(protocol::DaemonContract::rawValue<System>(System::Method::quit));
  auto quit_line = encode_line(quit);
  const bool quit_written = quit_line && write_line(*quit_line).has_value();
  {
    std::unique_lock lock(child_mutex_);
    // A daemon that obeys ends within the grace period; its exit handler drops the record.
    if (quit_written) child_changed_.wait_for(lock, options_.timings.quit_grace, [&] { return !child_.has_value(); });
    if (child_) {
      child_->kill(SIGKILL);
      child_->wait();
      child_.reset();
      child_changed_.notify_all();
    }
  }
  {
    std::lock_guard lock(stdin_mutex_);
    stdin_.reset();
  }
  fail_pending(kStoppedText);
}

}  // namespace marvokel::daemon
