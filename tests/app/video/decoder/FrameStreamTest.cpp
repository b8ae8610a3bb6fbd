#include "app/video/decoder/FrameStream.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "app/video/tools/FfmpegTool.h"
#include "support/MediaFixtures.h"
#include "support/TempTree.h"

namespace marvokel::decoder {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

VideoProbe probe_of(std::uint32_t w, std::uint32_t h, double start = 0, bool needs_scale = false) {
  VideoProbe p;
  p.width = w;
  p.height = h;
  p.start_time = start;
  p.needs_scale = needs_scale;
  return p;
}

FrameMessage next(FrameStream& stream) {
  auto m = stream.frames().recv_until(Clock::now() + 20s);
  if (!m) return std::nullopt;
  return std::move(*m);
}

TEST(FrameStreamCommand, SeekTrimAndScaleAppearOnlyWhenWanted) {
  const auto plain = frame_stream_arguments("/m.mp4", probe_of(64, 48), 0.0, 0.0, false);
  // The thread count before "-i", where it is the decoder's.
  const std::vector<std::string> expected{"-hide_banner", "-loglevel", "info", "-copyts", "-threads:v", "4", "-i",
                                          "/m.mp4", "-map", "0:v:0", "-an", "-vf", "showinfo=checksum=0",
                                          "-fps_mode", "passthrough", "-f", "rawvideo", "-pix_fmt", "bgra", "pipe:1"};
  EXPECT_EQ(plain, expected);

  const auto seeking = frame_stream_arguments("/m.mp4", probe_of(1920, 1080, 0, true), 12.5, 10.4, true);
  ASSERT_GE(seeking.size(), 10u);
  EXPECT_EQ(std::vector<std::string>(seeking.begin() + 6, seeking.begin() + 10),
            (std::vector<std::string>{"-ss", "12.500000", "-noaccurate_seek", "-i"}));
  EXPECT_EQ(frame_stream_filter(probe_of(1920, 1080, 0, true), 10.4, true),
            "trim=start=10.400000000,scale=1920:1080,setsar=1,showinfo=checksum=0");
}

TEST(FrameStreamCommand, ALeanStreamDecodesOnSlicesWithTheSameThreadCount) {
  const auto lean = frame_stream_arguments("/m.mp4", probe_of(64, 48), 3.0, 0.0, false, StreamMemory::lean);
  ASSERT_GE(lean.size(), 12u);
  EXPECT_EQ(std::vector<std::string>(lean.begin() + 3, lean.begin() + 12),
            (std::vector<std::string>{"-copyts", "-threads:v", "4", "-thread_type:v", "slice", "-ss", "3.000000",
                                      "-noaccurate_seek", "-i"}));
  const auto normal = frame_stream_arguments("/m.mp4", probe_of(64, 48), 3.0, 0.0, false);
  EXPECT_EQ(std::count(normal.begin(), normal.end(), "-thread_type:v"), 0);
}

TEST(ShowinfoParser, TimesFromTheTimeBaseOrFromPtsTime) {
  ShowinfoParser parser;
  // Before a time base: pts_time.
  EXPECT_EQ(parser.feed("[Parsed_showinfo_0 @ 0x1] n:   0 pts:    512 pts_time:0.5    pos: 1"), 0.5);
  EXPECT_EQ(parser.feed("[Parsed_showinfo_0 @ 0x1] config in time_base: 1/15360, frame_rate: 30/1"), std::nullopt);
  EXPECT_EQ(parser.feed("[Parsed_showinfo_0 @ 0x1] n:   1 pts:  15360 pts_time:9 pos: 2"), 1.0);
  // An unparsable pts falls back to pts_time.
  EXPECT_EQ(parser.feed("[Parsed_showinfo_0 @ 0x1] n:   2 pts: abc pts_time:2.25"), 2.25);
  // Not a frame line.
  EXPECT_EQ(parser.feed("[Parsed_showinfo_0 @ 0x1] config out time_base: 0/0, frame_rate: 0/0"), std::nullopt);
  EXPECT_EQ(parser.feed("frame=    1 fps=0.0 q=0.0 size=       0kB time=00:00:00.00"), std::nullopt);
  // A zero term leaves the earlier time base.
  EXPECT_EQ(parser.feed("config in time_base: 0/90000, frame_rate: 1/1"), std::nullopt);
  EXPECT_EQ(parser.feed(" pts: 30720 pts_time:7"), 2.0);
  EXPECT_EQ(parser.feed("config in time_base: 1/90000, frame_rate: 1/1"), std::nullopt);
  EXPECT_EQ(parser.feed(" pts: -90000"), -1.0);
}

// Frames from a fake FFmpeg: times and bytes written by the test.
struct FakeSource {
  os::UniqueFd read_end, write_end;
  FakeSource() {
    int fds[2];
    EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    read_end.reset(fds[0]);
    write_end.reset(fds[1]);
  }
};

TEST(ReadFrames, PairsTimesWithWholeFramesAndDropsATruncatedLastOne) {
  FakeSource source;
  auto [ts_tx, ts_rx] = thread::make_channel<double>(1);
  auto [frame_tx, frame_rx] = thread::make_channel<FrameMessage>(1);
  FramePool pool = make_frame_pool();
  std::thread reader(read_frames, std::move(ts_rx), std::move(source.read_end), 8, 2, 1, 1.5, std::move(frame_tx),
                     pool);
  const std::string bytes = "ABCDEFGHabcdefghXYZ";  // two frames and three bytes of a third
  ASSERT_EQ(::write(source.write_end.get(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  source.write_end.reset();
  std::thread timer([tx = std::move(ts_tx)] {
    for (double t : {1.5, 1.6, 1.7}) tx.send(t);
  });
  std::vector<std::pair<double, std::string>> got;
  for (;;) {
    auto m = frame_rx.recv_until(Clock::now() + 10s);
    ASSERT_TRUE(m) << "end marker expected";
    if (!*m) break;
    const auto b = (*m)->frame.bytes();
    got.emplace_back((*m)->time, std::string(b.begin(), b.end()));
    EXPECT_EQ((*m)->frame.width, 2u);
    EXPECT_EQ((*m)->frame.height, 1u);
  }
  reader.join();
  timer.join();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_DOUBLE_EQ(got[0].first, 0.0);
  EXPECT_EQ(got[0].second, "ABCDEFGH");
  EXPECT_NEAR(got[1].first, 0.1, 1e-12);
  EXPECT_EQ(got[1].second, "abcdefgh");
}

TEST(ReadFrames, ReleasedFramesAreRecycledThroughThePool) {
  FakeSource source;
  auto [ts_tx, ts_rx] = thread::make_channel<double>(1);
  auto [frame_tx, frame_rx] = thread::make_channel<FrameMessage>(1);
  FramePool pool = make_frame_pool();
  std::thread reader(read_frames, std::move(ts_rx), std::move(source.read_end), 4, 1, 1, 0.0, std::move(frame_tx),
                     pool);
  auto feed = [&](const char* four) {
    ASSERT_EQ(::write(source.write_end.get(), four, 4), 4);
    ASSERT_TRUE(ts_tx.send(0));
  };
  feed("1111");
  auto first = frame_rx.recv_until(Clock::now() + 10s);
  ASSERT_TRUE(first && *first);
  const std::uint8_t* first_buffer = (*first)->frame.bytes().data();
  DecodedFrame kept = (*first)->frame;
  first = std::unexpected(thread::ChannelError::empty);
  kept = {};  // the last holder lets go: back to the pool
  feed("2222");
  auto second = frame_rx.recv_until(Clock::now() + 10s);
  ASSERT_TRUE(second && *second);
  EXPECT_EQ((*second)->frame.bytes().data(), first_buffer) << "the spare buffer was reused";
  EXPECT_EQ(std::string((*second)->frame.bytes().begin(), (*second)->frame.bytes().end()), "2222");

  // A frame still held elsewhere keeps its own pixels.
  feed("3333");
  auto third = frame_rx.recv_until(Clock::now() + 10s);
  ASSERT_TRUE(third && *third);
  EXPECT_NE((*third)->frame.bytes().data(), (*second)->frame.bytes().data());
  ts_tx.reset();
  source.write_end.reset();
  reader.join();
}

class FrameStreamRun : public ::testing::Test {
 protected:
  test::TempTree tree;
  std::filesystem::path ffmpeg = video::ffmpeg_path();
};

TEST_F(FrameStreamRun, DeliversBgraFramesWithTimesFromZero) {
  const auto movie = tree / "boxes.mkv";
  // Blue on the left half, red on the right, lossless.
  ASSERT_TRUE(test::make_movie(movie,
                               "color=c=blue:s=16x17:r=10:d=1,format=bgr0[a];"
                               "color=c=red:s=17x17:r=10:d=1,format=bgr0[b];[a][b]hstack[out0]",
                               "-c:v ffv1 -pix_fmt bgr0"));
  auto stream = spawn_frame_stream(ffmpeg, movie, probe_of(33, 17), 0, 0, false);
  ASSERT_TRUE(stream);
  EXPECT_EQ(stream->transport(), FrameTransport::pipe);
  int count = 0;
  double last = -1;
  while (auto m = next(*stream)) {
    const auto& f = m->frame;
    ASSERT_EQ(f.bytes().size(), 33u * 17 * 4);
    const auto* left = f.bytes().data() + (5 * 33 + 3) * 4;
    const auto* right = f.bytes().data() + (5 * 33 + 30) * 4;
    EXPECT_EQ(std::vector<int>(left, left + 4), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(std::vector<int>(right, right + 4), (std::vector<int>{0, 0, 255, 255}));
    EXPECT_GT(m->time, last);
    last = m->time;
    ++count;
  }
  EXPECT_EQ(count, 10);
  EXPECT_NEAR(last, 0.9, 1e-6);
}

// The daemon writes recording.mov as a fragmented QuickTime movie, so that a
// recording cut short stays readable: the editor probes and decodes such a
// movie whole, and one cut off in the middle up to where it ends.
TEST_F(FrameStreamRun, FragmentedRecordingsProbeAndDecode) {
  const auto movie = tree / "recording.mov";
  ASSERT_TRUE(test::make_movie(movie, "testsrc=s=64x48:r=10:d=3",
                               "-c:v libx264 -pix_fmt yuv420p -g 10 -bf 0 -movflags "
                               "+empty_moov+default_base_moof+frag_keyframe -frag_duration 1000000 -f mov"));
  const auto count_frames = [this](const std::filesystem::path& file, const VideoProbe& probe) {
    auto stream = spawn_frame_stream(ffmpeg, file, probe, 0, 0, false);
    EXPECT_TRUE(stream);
    int count = 0;
    while (stream && next(*stream)) ++count;
    return count;
  };
  auto whole = probe_video(ffmpeg, movie);
  ASSERT_TRUE(whole);
  EXPECT_NEAR(whole->duration, 3.0, 0.05);
  EXPECT_EQ(whole->width, 64u);
  EXPECT_EQ(count_frames(movie, *whole), 30);

  // What a recorder that died halfway leaves.
  const auto cut = tree / "cut.mov";
  std::filesystem::copy_file(movie, cut);
  std::filesystem::resize_file(cut, std::filesystem::file_size(movie) * 2 / 3);
  auto partial = probe_video(ffmpeg, cut);
  ASSERT_TRUE(partial);
  EXPECT_GE(partial->duration, 1.0);
  EXPECT_LT(partial->duration, 3.0);
  EXPECT_GE(count_frames(cut, *partial), 10);
}

TEST_F(FrameStreamRun, StartOffsetIsSubtracted) {
  const auto movie = tree / "offset.ts";
  ASSERT_TRUE(test::make_movie(movie, "testsrc=s=64x48:r=10:d=1", "-c:v libx264 -pix_fmt yuv420p -f mpegts"));
  auto probe = probe_video(ffmpeg, movie);
  ASSERT_TRUE(probe);
  ASSERT_GT(probe->start_time, 0.5);
  auto stream = spawn_frame_stream(ffmpeg, movie, *probe, 0, 0, false);
  ASSERT_TRUE(stream);
  auto first = next(*stream);
  ASSERT_TRUE(first);
  EXPECT_NEAR(first->time, 0.0, 0.02);
}

TEST_F(FrameStreamRun, LargeFramesUseASocketPairAndExactlyOneMebibyteAPipe) {
  const auto large = tree / "large.mkv";
  ASSERT_TRUE(test::make_movie(large, "color=c=gray:s=1920x1080:r=5:d=1", "-c:v ffv1"));
  auto stream = spawn_frame_stream(ffmpeg, large, probe_of(1920, 1080), 0, 0, false);
  ASSERT_TRUE(stream);
  EXPECT_EQ(stream->transport(), FrameTransport::socket);
  int count = 0;
  while (auto m = next(*stream)) {
    EXPECT_EQ(m->frame.bytes().size(), 8'294'400u);
    ++count;
  }
  EXPECT_EQ(count, 5);

  const auto square = tree / "square.mkv";
  ASSERT_TRUE(test::make_movie(square, "color=c=gray:s=512x512:r=5:d=1", "-c:v ffv1"));
  auto small = spawn_frame_stream(ffmpeg, square, probe_of(512, 512), 0, 0, false);
  ASSERT_TRUE(small);
  EXPECT_EQ(small->transport(), FrameTransport::pipe);
}

// The memory setting must not change a pixel: a movie of several slices a
// frame (as the recorder writes them) decodes to the same bytes either way,
// and the lean FFmpeg runs with its one allocator arena.
TEST_F(FrameStreamRun, ALeanStreamGivesTheSameFrames) {
  const auto movie = tree / "slices.mp4";
  ASSERT_TRUE(test::make_movie(movie, "testsrc2=s=640x360:r=25:d=2",
                               "-c:v libx264 -pix_fmt yuv420p -bf 2 -x264-params slices=4"));
  const auto frames_of = [&](StreamMemory memory, std::string* environment) {
    std::vector<std::vector<std::uint8_t>> frames;
    auto stream = spawn_frame_stream(ffmpeg, movie, probe_of(640, 360), 0, 0, false, memory);
    EXPECT_TRUE(stream);
    if (!stream) return frames;
    // Fifty frames are more than the socket holds, so FFmpeg still runs.
    if (environment) {
      std::ifstream in("/proc/" + std::to_string(stream->pid()) + "/environ", std::ios::binary);
      environment->assign(std::istreambuf_iterator<char>(in), {});
    }
    while (auto m = next(*stream)) frames.emplace_back(m->frame.bytes().begin(), m->frame.bytes().end());
    return frames;
  };
  std::string environment;
  const auto lean = frames_of(StreamMemory::lean, &environment);
  const auto normal = frames_of(StreamMemory::normal, nullptr);
  EXPECT_EQ(normal.size(), 50u);
  EXPECT_TRUE(lean == normal) << "lean " << lean.size() << " frames, normal " << normal.size();
  EXPECT_NE(environment.find(std::string(kLeanStreamAllocator) + '\0'), std::string::npos);
}

TEST_F(FrameStreamRun, ClosingKillsABlockedFfmpegAndHeldFramesStayReadable) {
  const auto movie = tree / "long.mkv";
  ASSERT_TRUE(test::make_movie(movie, "color=c=red:s=640x360:r=25:d=20,format=bgr0", "-c:v ffv1 -pix_fmt bgr0"));
  auto stream = spawn_frame_stream(ffmpeg, movie, probe_of(640, 360), 0, 0, false);
  ASSERT_TRUE(stream);
  auto first = next(*stream);
  ASSERT_TRUE(first);
  const pid_t pid = stream->pid();
  EXPECT_TRUE(test::process_alive(pid)) << "FFmpeg waits on back-pressure, not finished";
  stream.reset();
  EXPECT_FALSE(test::process_alive(pid));
  // FFmpeg has been reaped, so no child of that name is left.
  EXPECT_TRUE(test::children_named("ffmpeg").empty());
  ASSERT_EQ(first->frame.bytes().size(), 640u * 360 * 4);
  EXPECT_EQ(first->frame.bytes()[2], 255);  // red, in BGRA
}

TEST_F(FrameStreamRun, ScalesNonSquarePixelsToTheDisplaySize) {
  const auto movie = tree / "sar.mp4";
  ASSERT_TRUE(test::make_movie(movie, "testsrc=s=64x48:r=10:d=1,setsar=4/3", "-c:v libx264 -pix_fmt yuv420p"));
  auto probe = probe_video(ffmpeg, movie);
  ASSERT_TRUE(probe);
  auto stream = spawn_frame_stream(ffmpeg, movie, *probe, 0, 0, false);
  ASSERT_TRUE(stream);
  auto first = next(*stream);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->frame.width, 85u);
  EXPECT_EQ(first->frame.bytes().size(), 85u * 48 * 4);
}

TEST_F(FrameStreamRun, AMissingProgramGivesNothing) {
  EXPECT_FALSE(spawn_frame_stream(tree / "no-ffmpeg", tree / "x.mp4", probe_of(64, 48), 0, 0, false));
}

}  // namespace
}  // namespace marvokel::decoder
