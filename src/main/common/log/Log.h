#pragma once

#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

// The one log of both programs: whole lines on standard error, "[tag] message".
// Any thread may write; each record is one line, never interleaved with another.
//
// Levels: error is a real failure, warning something lost or refused that the
// program went on without, info a notable step, debug a handled fallback
// ("not available, using ..."). Debug lines are hidden unless MARVOKEL_LOG=debug;
// MARVOKEL_LOG=warning or =error hides the levels below it.
namespace marvokel::log {

enum class Level { debug, info, warning, error };

// Whether records of `level` reach standard error.
bool shown(Level level);

// Writes one whole line (no newline at its end) at `level`.
void write(Level level, std::string_view line);

// Sees every record written, on the writing thread, after it is written. For
// tests (a counter of errors); one at a time, nullptr removes it. It must not
// log.
using Observer = void (*)(Level level, std::string_view line);
void set_observer(Observer observer);

template <typename... Args>
void at(Level level, std::string_view tag, fmt::format_string<Args...> format, Args&&... args) {
  if (!shown(level)) return;
  write(level, fmt::format("[{}] {}", tag, fmt::format(format, std::forward<Args>(args)...)));
}

template <typename... Args>
void error(std::string_view tag, fmt::format_string<Args...> format, Args&&... args) {
  at(Level::error, tag, format, std::forward<Args>(args)...);
}

template <typename... Args>
void warning(std::string_view tag, fmt::format_string<Args...> format, Args&&... args) {
  at(Level::warning, tag, format, std::forward<Args>(args)...);
}

template <typename... Args>
void info(std::string_view tag, fmt::format_string<Args...> format, Args&&... args) {
  at(Level::info, tag, format, std::forward<Args>(args)...);
}

template <typename... Args>
void debug(std::string_view tag, fmt::format_string<Args...> format, Args&&... args) {
  at(Level::debug, tag, format, std::forward<Args>(args)...);
}

}  // namespace marvokel::log
