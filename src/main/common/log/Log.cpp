#include "common/log/Log.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace marvokel::log {
namespace {

Level threshold_from_environment() {
  const char* wanted = std::getenv("MARVOKEL_LOG");
  if (wanted == nullptr) return Level::info;
  const std::string_view name(wanted);
  if (name == "debug") return Level::debug;
  if (name == "warning") return Level::warning;
  if (name == "error") return Level::error;
  return Level::info;
}

Level threshold() {
  static const Level level = threshold_from_environment();
  return level;
}

std::atomic<Observer> observer{nullptr};

// Keeps records whole and in one order for standard error and the observer.
std::mutex& write_mutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

bool shown(Level level) { return level == Level::error || level >= threshold(); }

void write(Level level, std::string_view line) {
  if (!shown(level)) return;
  std::string whole(line);
  whole += '\n';
  std::lock_guard lock(write_mutex());
  // Standard error is unbuffered: one fwrite is one write of the whole line.
  std::fwrite(whole.data(), 1, whole.size(), stderr);
  std::fflush(stderr);
  if (const Observer seen = observer.load()) seen(level, line);
}

void set_observer(Observer seen) { observer.store(seen); }

}  // namespace marvokel::log
