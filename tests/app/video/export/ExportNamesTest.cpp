#include <unistd.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/os/WriteAll.h"
#include "app/video/export/ExportJob.h"

namespace marvokel::video_export {
namespace {

TEST(ExportedFilePath, BesideTheBundleOrThePlainMovie) {
  struct Case {
    const char* recording;
    const char* format;
    const char* expected;
  };
  const Case cases[] = {
      {"/v/Demo.marvokel/recording.mov", "mp4", "/v/Demo-exported.mp4"},
      {"/v/Demo.marvokel", "gif", "/v/Demo-exported.gif"},
      {"/v/clip.mov", "gif", "/v/clip-exported.gif"},
      {"/v/clip.mov", "GIF", "/v/clip-exported.mp4"},  // exact match only
      {"/v/clip.mov", "webm", "/v/clip-exported.mp4"},
      {"clip.mov", "mp4", "./clip-exported.mp4"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(exported_file_path(c.recording, c.format), std::filesystem::path(c.expected)) << c.recording;
}

TEST(GifWidth, ByResolution) {
  EXPECT_EQ(gif_width_for_resolution("1080p"), 1920u);
  EXPECT_EQ(gif_width_for_resolution("480p"), 854u);
  EXPECT_EQ(gif_width_for_resolution("720p"), 1280u);
  EXPECT_EQ(gif_width_for_resolution("4k"), 1280u);
  EXPECT_EQ(gif_width_for_resolution(""), 1280u);
}

struct Pipe {
  int read_end = -1, write_end = -1;
  Pipe() {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    read_end = fds[0];
    write_end = fds[1];
  }
  void write_and_close(const std::string& text) {
    EXPECT_TRUE(os::write_all(write_end, text));
    ::close(write_end);
    write_end = -1;
  }
  ~Pipe() {
    if (read_end >= 0) ::close(read_end);
    if (write_end >= 0) ::close(write_end);
  }
};

TEST(ProgressReader, SendsBothMicrosecondKeysAndSkipsTheRest) {
  Pipe pipe;
  pipe.write_and_close(
      "frame=12\n"
      "out_time_us=1500000\n"
      "out_time_ms=N/A\n"
      "  out_time_ms=2500000 \r\n"
      "out_time=00:00:02.5\n"
      "out_time_us=+3000000\n"
      "out_time_us=-+1\n"
      "progress=end\n"
      "out_time_us=4000000");  // the unterminated last line still counts
  std::vector<double> seconds;
  auto result = parse_progress_line(pipe.read_end, [&](double s) {
    seconds.push_back(s);
    return true;
  });
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(seconds, (std::vector<double>{1.5, 2.5, 3.0, 4.0}));
}

TEST(ProgressReader, StopsOnceNobodyListens) {
  Pipe pipe;
  pipe.write_and_close("out_time_us=1000000\nout_time_us=2000000\nout_time_us=3000000\n");
  int calls = 0;
  EXPECT_TRUE(parse_progress_line(pipe.read_end, [&](double) { return ++calls < 1; }));
  EXPECT_EQ(calls, 1);
}

TEST(ProgressReader, ReadErrorIsReturned) {
  auto result = parse_progress_line(-1, [](double) { return true; });
  ASSERT_FALSE(result);
  EXPECT_FALSE(result.error().empty());
}

}  // namespace
}  // namespace marvokel::video_export
