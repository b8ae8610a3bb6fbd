#pragma once

#include <chrono>
#include <string>
#include <string_view>

// File names of captures and recordings from the user's naming pattern.
namespace marvokel::file_naming {

inline constexpr std::string_view kScreenshotWord = "Screenshot";
inline constexpr std::string_view kRecordingWord = "Recording";

// A local date and time, as the calendar on the wall shows it.
struct LocalDateTime {
  int year = 1970;
  int month = 1;   // 1-12
  int day = 1;     // 1-31
  int hour = 0;    // 0-23
  int minute = 0;  // 0-59
  int second = 0;  // 0-59 (60 in a leap second)
};

// `time` in the process's time zone (TZ).
LocalDateTime local_date_time(std::chrono::system_clock::time_point time);

// "{stem}.{extension}": the pattern with "%type" replaced by `type_word`, then
// "%Y" (at least 4 digits), "%m", "%d", "%H", "%M", "%S" (2 digits each) by
// the date and time, the characters / \ ? * : " < > | replaced by "-", and
// white space collapsed to single blanks with none at either end. Any other
// text, a "%" included, stays as written; the extension is used unchanged.
std::string expand_pattern(std::string_view pattern, std::string_view type_word, std::string_view extension,
                           const LocalDateTime& time);

// The pattern files are named with: the default pattern when `pattern` is
// empty or only white space (which would name every file ".png", hidden).
std::string_view pattern_or_default(std::string_view pattern);

// The name of a screenshot taken now under the default pattern.
std::string default_screenshot_name(std::string_view extension);

}  // namespace marvokel::file_naming
