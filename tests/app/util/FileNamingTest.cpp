// Naming patterns, with the time zone pinned so that local time is known.
#include "app/util/file_naming/FileNaming.h"

#include <chrono>

#include <gtest/gtest.h>

#include "support/ScopedEnv.h"

namespace marvokel::file_naming {
namespace {

using namespace std::chrono;

// 2 March 2026, 09:05:07 UTC.
const system_clock::time_point kMoment = sys_days{year{2026} / March / 2} + hours{9} + minutes{5} + seconds{7};
const LocalDateTime kLocal{2026, 3, 2, 9, 5, 7};
constexpr std::string_view kDefault = "%type %Y-%m-%d at %H.%M.%S";

TEST(FileNaming, LocalTimeFollowsTheTimeZone) {
  {
    test::ScopedEnv tz("TZ", "UTC");
    const LocalDateTime local = local_date_time(kMoment);
    EXPECT_EQ(expand_pattern(kDefault, kScreenshotWord, "png", local), "Screenshot 2026-03-02 at 09.05.07.png");
  }
  {
    // Nine hours east: the same day, 18:05.
    test::ScopedEnv tz("TZ", "JST-9");
    EXPECT_EQ(expand_pattern(kDefault, kRecordingWord, "marvokel", local_date_time(kMoment)),
              "Recording 2026-03-02 at 18.05.07.marvokel");
  }
  {
    test::ScopedEnv tz("TZ", "EST+10");  // ten hours west: the day before
    EXPECT_EQ(expand_pattern("%Y%m%d-%H%M%S", kScreenshotWord, "jpg", local_date_time(kMoment)),
              "20260301-230507.jpg");
  }
}

TEST(FileNaming, PatternTable) {
  struct Case {
    std::string_view pattern, type, extension, name;
  };
  const Case cases[] = {
      {kDefault, kScreenshotWord, "png", "Screenshot 2026-03-02 at 09.05.07.png"},
      {"%type/%Y", kScreenshotWord, "png", "Screenshot-2026.png"},
      {"%H:%M", kScreenshotWord, "png", "09-05.png"},
      {"a/b\\c?d*e:f\"g<h>i|j", kScreenshotWord, "png", "a-b-c-d-e-f-g-h-i-j.png"},
      {"   a \t\n  b   ", kScreenshotWord, "png", "a b.png"},
      {"", kScreenshotWord, "png", ".png"},
      {" \t ", kScreenshotWord, "png", ".png"},
      {"%y %D %T %%Y 100%", kScreenshotWord, "png", "%y %D %T %2026 100%.png"},
      {"%Type %TYPE %type%type", kRecordingWord, "mov", "%Type %TYPE RecordingRecording.mov"},
      {"%type", "Shot %Y", "png", "Shot 2026.png"},  // the type word is expanded too
      {"%type", "a:b", "png", "a-b.png"},
      {"x", kScreenshotWord, "tar/gz", "x.tar/gz"},  // the extension is not cleaned
      {"x", kScreenshotWord, "", "x."},
      {"%S%S%S", kScreenshotWord, "png", "070707.png"},
      {"été\xE3\x80\x80%d", kScreenshotWord, "png", "été 02.png"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(expand_pattern(c.pattern, c.type, c.extension, kLocal), c.name) << c.pattern;
  }
}

TEST(FileNaming, YearsArePaddedToFourDigits) {
  const std::pair<int, std::string_view> cases[] = {{5, "0005"}, {999, "0999"}, {2026, "2026"}, {12345, "12345"}};
  for (const auto& [year, text] : cases) {
    LocalDateTime time = kLocal;
    time.year = year;
    EXPECT_EQ(expand_pattern("%Y", kScreenshotWord, "png", time), std::string(text) + ".png");
  }
}

TEST(FileNaming, DefaultScreenshotNameUsesTheCurrentTime) {
  test::ScopedEnv tz("TZ", "UTC");
  const auto before = local_date_time(system_clock::now());
  const std::string name = default_screenshot_name("jpg");
  const auto after = local_date_time(system_clock::now());
  const std::string expected_before = expand_pattern(kDefault, kScreenshotWord, "jpg", before);
  const std::string expected_after = expand_pattern(kDefault, kScreenshotWord, "jpg", after);
  EXPECT_TRUE(name == expected_before || name == expected_after) << name;
  EXPECT_TRUE(name.starts_with("Screenshot ")) << name;
}

}  // namespace
}  // namespace marvokel::file_naming
