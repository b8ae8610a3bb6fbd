#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/daemon/DaemonError.h"
#include "common/json/JsonFwd.h"
#include "common/log/Log.h"
#include "common/os/UniqueFd.h"
#include "common/process/ChildProcess.h"
#include "common/thread/SlotChannel.h"

namespace marvokel::daemon {

inline constexpr std::chrono::milliseconds kDaemonReadyTimeout{10'000};
inline constexpr std::chrono::milliseconds kDaemonReplyTimeout{30'000};
// Restart n (0-based) waits this delay shifted left by n.
inline constexpr std::chrono::milliseconds kDaemonRestartBaseDelay{1000};
inline constexpr std::uint32_t kDaemonMaxRestartAttempts = 5;
inline constexpr std::chrono::milliseconds kDaemonQuitGrace{500};
// Only used when the child's end cannot be waited for directly.
inline constexpr std::chrono::milliseconds kDaemonExitPollInterval{250};
// A daemon output line longer than this is skipped as unparsable.
inline constexpr std::size_t kMaxDaemonLineBytes = 256u << 20;

// Every time limit of the client; tests shorten them.
struct DaemonClientTimings {
  std::chrono::milliseconds ready_timeout = kDaemonReadyTimeout;
  std::chrono::milliseconds reply_timeout = kDaemonReplyTimeout;
  std::chrono::milliseconds restart_base_delay = kDaemonRestartBaseDelay;
  std::uint32_t max_restart_attempts = kDaemonMaxRestartAttempts;
  std::chrono::milliseconds quit_grace = kDaemonQuitGrace;
  std::chrono::milliseconds exit_poll_interval = kDaemonExitPollInterval;
};

class DaemonClient;

// What the quit task does before it stops the daemon. The desktop-icon hider
// and the settings store plug in here; either may be left empty.
struct QuitPreparation {
  std::function<void(DaemonClient&)> release_desktop_icons;  // show icons the app hid, for good
  std::function<void()> save_changed_settings;  // write settings changed since the last save
};

struct DaemonClientOptions {
  DaemonClientTimings timings{};
  QuitPreparation quit_preparation{};
  // One diagnostic line ("[daemon] ..."); the log when empty.
  std::function<void(const std::string&)> diagnostics{};
};

// Called with (event name, data; null when the event has none): on the
// "daemon-reader" thread for the daemon's events, on the "daemon-watchdog"
// thread for "system:exit". Callbacks hand their work to the UI thread.
using EventListener = std::function<void(const std::string& event, const json::Json& data)>;

// What a waiting caller receives: the reply's result or the daemon's error.
using ReplyOutcome = std::expected<json::Json, DaemonRpcError>;
using ReplyReceiver = thread::SlotReceiver<ReplyOutcome>;

class DaemonClient;

// A request whose reply is awaited later.
struct PendingReply {
  std::string id;
  ReplyReceiver receiver;
  std::shared_ptr<DaemonClient> client;
  std::string module;
  std::string method;

  // DaemonClient::await_reply on this request.
  DaemonResult<json::Json> await_reply() &&;
};

// An event-listener registration; dropping it removes the listener. It does
// not keep the client alive.
class DaemonSubscription {
 public:
  DaemonSubscription(std::weak_ptr<DaemonClient> client, std::uint64_t id) : client_(std::move(client)), id_(id) {}
  DaemonSubscription(DaemonSubscription&&) noexcept = default;
  DaemonSubscription& operator=(DaemonSubscription&&) noexcept;
  DaemonSubscription(const DaemonSubscription&) = delete;
  DaemonSubscription& operator=(const DaemonSubscription&) = delete;
  ~DaemonSubscription();

  std::uint64_t id() const { return id_; }

 private:
  void release();

  std::weak_ptr<DaemonClient> client_;
  std::uint64_t id_ = 0;
};

// The app's one handle on marvokel-daemon: starts it, waits for
// "system:ready", writes request lines, matches replies to waiting callers,
// hands events to listeners, restarts it with back-off when it exits and
// stops it at quit. Shared by reference count; every operation may be called
// from any thread. Blocking operations hold only the calling thread.
//
// Lock order where two are held: start, then child, then stdin or pending;
// child, then stdin, then pending. The pending lock is never held while
// writing, the listener lock never while calling a listener, the stdin lock
// only for one line's write.
//
// The reader and watchdog threads hold the client while its daemon runs, so
// `shutdown` (the quit task) is what finally lets it go.
class DaemonClient : public std::enable_shared_from_this<DaemonClient> {
  struct Private {};

 public:
  static std::shared_ptr<DaemonClient> create(std::filesystem::path daemon_path, DaemonClientOptions options = {});
  DaemonClient(Private, std::filesystem::path daemon_path, DaemonClientOptions options);
  ~DaemonClient();

  DaemonClient(const DaemonClient&) = delete;
  DaemonClient& operator=(const DaemonClient&) = delete;

  const std::filesystem::path& daemon_path() const { return daemon_path_; }

  // Starts the daemon unless one runs; blocks up to the ready time-out.
  DaemonResult<void> ensure_started();
  bool is_running() const;
  // "Daemon is shutting down" after quit began; else running or started now.
  DaemonResult<void> check_running();
  // ensure_started, logging "[daemon] failed to start: {}" on failure.
  bool start_logged();

  // Writes one request line ("params": null without params); starts the
  // daemon first when none runs. The overloads without params stand in for a
  // default argument, which would need the whole Json type here.
  DaemonResult<std::pair<std::string, ReplyReceiver>> send_request(std::string_view module, std::string_view method,
                                                                    std::optional<json::Json> params);
  DaemonResult<std::pair<std::string, ReplyReceiver>> send_request(std::string_view module, std::string_view method);
  DaemonResult<PendingReply> start_request(std::string_view module, std::string_view method,
                                           std::optional<json::Json> params);
  DaemonResult<PendingReply> start_request(std::string_view module, std::string_view method);
  // Waits up to the reply time-out; a reply arriving later is dropped.
  DaemonResult<json::Json> await_reply(std::string_view module, std::string_view method, const std::string& id,
                                       ReplyReceiver receiver);
  // As await_reply, without a time limit (for calls that must see their answer).
  DaemonResult<json::Json> await_reply_unlimited(std::string_view module, std::string_view method,
                                                 ReplyReceiver receiver);
  // send_request then await_reply; holds the calling thread.
  DaemonResult<json::Json> request(std::string_view module, std::string_view method,
                                   std::optional<json::Json> params);
  DaemonResult<json::Json> request(std::string_view module, std::string_view method);

  std::uint64_t add_listener(EventListener listener);
  DaemonSubscription subscribe(EventListener listener);

  // One diagnostic line to the client's sink (the log by default).
  void diagnostic(log::Level level, const std::string& line) const;

  // The quit task: prepare, send the quit line, give the daemon the grace
  // period, kill and reap it, fail waiting requests with "Daemon stopped".
  void shutdown();

 private:
  friend class DaemonSubscription;

  enum class ReadySignal : std::uint8_t { Ready = 0, Exited = 1, ShuttingDown = 2 };
  using ReadySender = thread::SlotSender<ReadySignal>;
  using ReplySender = thread::SlotSender<ReplyOutcome>;

  // One compact line with its "\n", or why the object cannot be written.
  static std::expected<std::string, std::string> encode_line(const json::Json& object);
  // Writes one whole line under the stdin lock.
  std::expected<void, std::string> write_line(std::string_view line);
  void fail_pending(std::string_view text);
  void notify_listeners(const std::string& event, const json::Json& data);
  void remove_listener(std::uint64_t id);

  void reader_loop(os::UniqueFd stdout_fd, ReadySender ready);
  void handle_line(std::string_view raw, const ReadySender& ready);
  void watchdog(pid_t pid, std::expected<process::ExitWatch, std::string> watch, ReadySender ready);
  void on_child_exit(pid_t pid, const ReadySender& ready);
  void restart_with_backoff();
  DaemonResult<void> abandon_start(std::string_view text);

  const std::filesystem::path daemon_path_;
  const std::vector<std::string> arguments_;  // none: the daemon takes no arguments
  const DaemonClientOptions options_;

  std::mutex ready_mutex_;
  std::optional<ReadySender> ready_slot_;  // guarded by ready_mutex_; only while a start waits

  std::mutex stdin_mutex_;
  os::UniqueFd stdin_;  // guarded by stdin_mutex_; invalid whenever no daemon runs

  std::mutex pending_mutex_;
  std::unordered_map<std::string, ReplySender> pending_;  // guarded by pending_mutex_

  std::atomic<std::uint64_t> request_counter_{1};

  std::mutex listeners_mutex_;
  std::map<std::uint64_t, std::shared_ptr<const EventListener>> listeners_;  // guarded by listeners_mutex_
  std::atomic<std::uint64_t> listener_counter_{1};

  mutable std::mutex child_mutex_;
  std::condition_variable child_changed_;           // with child_mutex_: the record was dropped
  std::optional<process::ChildProcess> child_;      // guarded by child_mutex_

  std::atomic<std::uint32_t> restart_attempts_{0};
  std::mutex start_mutex_;  // serialises starts and shutdown

  std::atomic<bool> shutting_down_{false};
  std::mutex wake_mutex_;
  std::condition_variable wake_;  // with wake_mutex_: shutting down began (ends back-off waits)
};

}  // namespace marvokel::daemon
