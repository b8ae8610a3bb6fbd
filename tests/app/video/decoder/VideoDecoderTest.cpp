#include "app/video/decoder/VideoDecoder.h"

#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "support/MediaFixtures.h"
#include "support/TempTree.h"

namespace marvokel::decoder {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The single FFmpeg frame process of this test's decoders; -1 when none runs.
pid_t running_ffmpeg() {
  const auto pids = test::children_named("ffmpeg");
  return pids.size() == 1 ? pids.front() : (pids.empty() ? -1 : -2);
}

// Waits (with a deadline) until every FFmpeg child has ended.
bool no_ffmpeg_within(std::chrono::seconds limit) {
  for (pid_t pid : test::children_named("ffmpeg"))
    if (!test::wait_process_end(pid, limit)) return false;
  return true;
}

int code_of(const std::optional<DecodedFrame>& frame) {
  if (!frame) return -1;
  return test::time_code_of(frame->bytes().data());
}

class VideoDecoderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    tree_ = new test::TempTree;
    // Frame n (at n / 2 s) shows n; 28 frames over 14 s.
    ASSERT_TRUE(test::make_time_coded_movie(*tree_ / "coded.mkv", 33, 17, 2, 14));
    // Frame n at n s; frames large enough that FFmpeg waits on us rather
    // than running to the end, so its process shows which stream runs.
    ASSERT_TRUE(test::make_time_coded_movie(*tree_ / "long.mkv", 640, 360, 1, 30));
  }
  static void TearDownTestSuite() {
    delete tree_;
    tree_ = nullptr;
  }
  static std::filesystem::path coded() { return *tree_ / "coded.mkv"; }
  static std::filesystem::path long_movie() { return *tree_ / "long.mkv"; }
  static std::filesystem::path path(const std::string& name) { return *tree_ / name; }

  std::optional<DecodedFrame> at(const VideoDecoder& d, double t) { return open_frame_session_default(d.requests, t); }

  static test::TempTree* tree_;
};
test::TempTree* VideoDecoderTest::tree_ = nullptr;

TEST_F(VideoDecoderTest, OpensWithTheProbeAndAnswersFramesAtTimes) {
  auto decoder = open_video(coded());
  ASSERT_TRUE(decoder);
  EXPECT_EQ(decoder->width, 33u);
  EXPECT_EQ(decoder->height, 17u);
  EXPECT_DOUBLE_EQ(decoder->frame_rate, 2);
  EXPECT_NEAR(decoder->duration, 14, 0.01);
  EXPECT_FALSE(decoder->has_audio);

  struct Case {
    double t;
    int frame;
  } cases[] = {
      {0.0, 0},   {-3.0, 0},  // negative times are served as 0
      {1.0, 2},               // exactly a frame's time: that frame
      {1.49, 2},  {1.5, 3},   {6.2, 12}, {13.9, 27},
      {40.0, 27},             // beyond the end: the last frame
      {3.0, 6},               // backwards
  };
  for (const auto& c : cases) {
    auto frame = at(*decoder, c.t);
    ASSERT_TRUE(frame) << c.t;
    EXPECT_EQ(frame->width, 33u);
    EXPECT_EQ(frame->bytes().size(), 33u * 17 * 4);
    EXPECT_EQ(code_of(frame), c.frame) << "t = " << c.t;
  }
}

TEST_F(VideoDecoderTest, ReusesTheStreamForShortForwardStepsOnly) {
  auto decoder = open_video(long_movie());
  ASSERT_TRUE(decoder);
  ASSERT_EQ(code_of(at(*decoder, 10.0)), 10);
  const pid_t first = running_ffmpeg();
  ASSERT_GT(first, 0);
  ASSERT_EQ(code_of(at(*decoder, 11.5)), 11);
  EXPECT_EQ(running_ffmpeg(), first) << "1.5 s ahead reuses the stream";
  ASSERT_EQ(code_of(at(*decoder, 11.6)), 11);
  EXPECT_EQ(running_ffmpeg(), first) << "between two frames: nothing is read";
  ASSERT_EQ(code_of(at(*decoder, 14.5)), 14);
  const pid_t second = running_ffmpeg();
  EXPECT_GT(second, 0);
  EXPECT_NE(second, first) << "2.5 s past the look-ahead frame restarts";
  ASSERT_EQ(code_of(at(*decoder, 13.0)), 13);
  EXPECT_GT(running_ffmpeg(), 0) << "exactly one stream runs per session";
  EXPECT_NE(running_ffmpeg(), second) << "backwards restarts";
}

TEST_F(VideoDecoderTest, FirstFrameRequestsStartFromTheBeginning) {
  auto decoder = open_video(coded());
  ASSERT_TRUE(decoder);
  ASSERT_EQ(code_of(at(*decoder, 9.0)), 18);
  auto session = open_frame_session(decoder->requests, RequestKind::first_frame, std::nullopt, 5.0);
  ASSERT_TRUE(session);
  EXPECT_EQ(code_of(receive_frame(*session, Clock::now() + 10s)), 0);
  // The first frame is the look-ahead frame; a request just after it reads on.
  EXPECT_EQ(code_of(at(*decoder, 0.5)), 1);
}

TEST_F(VideoDecoderTest, AnAbandonedRequestGetsTheEmptyAnswerAndLeavesTheStream) {
  auto decoder = open_video(long_movie());
  ASSERT_TRUE(decoder);
  ASSERT_EQ(code_of(at(*decoder, 4.0)), 4);
  const pid_t running = running_ffmpeg();
  auto [reply_tx, replies] = thread::make_channel<FrameReply>(0);
  auto control = restart_stream(decoder->requests, RequestKind::frame_at, reply_tx, std::nullopt, 12.0, std::nullopt);
  ASSERT_TRUE(control);
  auto [cancel_tx, cancel_rx] = thread::make_cancel_channel();
  cancel_tx.cancel();
  // Already cancelled through an optional receiver before the thread takes it up.
  auto cancelled = restart_stream(decoder->requests, RequestKind::frame_at, reply_tx, cancel_rx, 12.0, std::nullopt);
  ASSERT_TRUE(cancelled);
  auto first = replies.recv_until(Clock::now() + 10s);
  ASSERT_TRUE(first);
  EXPECT_EQ(code_of(*first), 12);
  auto second = replies.recv_until(Clock::now() + 10s);
  ASSERT_TRUE(second);
  EXPECT_FALSE(*second) << "the empty answer";

  // Control released before the thread sees the request.
  FrameRequest released{RequestKind::frame_at, 1.0, reply_tx, std::nullopt, std::nullopt, std::nullopt};
  {
    auto [control_tx, control_rx] = thread::make_cancel_channel();
    released.control = control_rx;
  }
  ASSERT_TRUE(decoder->requests.try_send(std::move(released)));
  auto third = replies.recv_until(Clock::now() + 10s);
  ASSERT_TRUE(third);
  EXPECT_FALSE(*third);
  EXPECT_NE(running_ffmpeg(), running) << "the 12 s request restarted the stream";
  EXPECT_GT(running_ffmpeg(), 0) << "the abandoned request left the running stream alone";
  const pid_t kept = running_ffmpeg();
  EXPECT_EQ(code_of(at(*decoder, 12.5)), 12);
  EXPECT_EQ(running_ffmpeg(), kept) << "and it is reused";
}

TEST_F(VideoDecoderTest, StartStreamAtStopsOnACancelReceiver) {
  auto decoder = open_video(coded());
  ASSERT_TRUE(decoder);
  auto [c1_tx, c1_rx] = thread::make_cancel_channel();
  auto [c2_tx, c2_rx] = thread::make_cancel_channel();
  auto frame = start_stream_at(decoder, c1_rx, c2_rx, Clock::now(), 7.0);
  EXPECT_EQ(code_of(frame), 14);
  c2_tx.cancel();
  EXPECT_FALSE(start_stream_at(decoder, c1_rx, c2_rx, Clock::now(), 8.0));
  EXPECT_FALSE(start_stream_at(std::nullopt, std::nullopt, std::nullopt, Clock::now(), 8.0));
  // Without cancel receiver 2 it is a plain fetch.
  EXPECT_EQ(code_of(start_stream_at(decoder, c1_rx, std::nullopt, Clock::now(), 8.0)), 16);
}

TEST_F(VideoDecoderTest, WaitForProbeHandsTheSessionBackWhenCancelled) {
  auto session = spawn_decoder_thread(coded());
  ASSERT_TRUE(session);
  auto [tx, rx] = thread::make_cancel_channel();
  tx.cancel();
  auto waited = wait_for_probe(std::move(*session), rx);
  ASSERT_TRUE(std::holds_alternative<DecoderSession>(waited));
  auto opened = wait_for_probe(std::move(std::get<DecoderSession>(waited)));
  ASSERT_TRUE(std::holds_alternative<VideoDecoder>(opened));
  EXPECT_EQ(std::get<VideoDecoder>(opened).width, 33u);
}

TEST_F(VideoDecoderTest, UnusableFilesDoNotOpen) {
  ASSERT_TRUE(test::make_media(path("sound.m4a"), "-f lavfi -i sine=d=1 -c:a aac"));
  ASSERT_TRUE(test::make_movie(path("whole.mp4"), "testsrc=s=64x48:r=10:d=2", "-c:v libx264 -pix_fmt yuv420p"));
  std::filesystem::copy_file(path("whole.mp4"), path("truncated.mp4"));
  std::filesystem::resize_file(path("truncated.mp4"), std::filesystem::file_size(path("whole.mp4")) / 2);
  for (const char* name : {"sound.m4a", "truncated.mp4", "missing.mp4"}) EXPECT_FALSE(open_video(path(name))) << name;
  EXPECT_TRUE(no_ffmpeg_within(10s));
}

TEST_F(VideoDecoderTest, ATruncatedStreamGivesTheFramesBeforeTheCut) {
  ASSERT_TRUE(test::make_time_coded_movie(path("cut.mkv"), 320, 240, 2, 10));
  std::filesystem::resize_file(path("cut.mkv"), std::filesystem::file_size(path("cut.mkv")) / 2);
  auto decoder = open_video(path("cut.mkv"));
  ASSERT_TRUE(decoder);
  const int last = code_of(at(*decoder, 9.5));
  EXPECT_GT(last, 0);
  EXPECT_LT(last, 19) << "fewer frames, ending early";
}

TEST_F(VideoDecoderTest, RotatedMoviesDecodeAtTheDisplaySize) {
  ASSERT_TRUE(test::make_movie(path("upright.mp4"), "testsrc=s=64x48:r=10:d=1", "-c:v libx264 -pix_fmt yuv420p"));
  ASSERT_TRUE(test::make_media(path("rotated.mp4"), "-i " + test::shell_quote(path("upright.mp4").string()) +
                                                        " -c copy -metadata:s:v:0 rotate=90"));
  auto decoder = open_video(path("rotated.mp4"));
  ASSERT_TRUE(decoder);
  EXPECT_EQ(decoder->width, 48u);
  EXPECT_EQ(decoder->height, 64u);
  auto frame = at(*decoder, 0.5);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->width, 48u);
  EXPECT_EQ(frame->bytes().size(), 48u * 64 * 4);
}

TEST_F(VideoDecoderTest, SessionsRunTheirOwnFfmpegAndEndWithTheirLastHandle) {
  auto a = open_video(long_movie());
  ASSERT_TRUE(a);
  ASSERT_EQ(code_of(at(*a, 2.0)), 2);
  const pid_t a_ffmpeg = running_ffmpeg();
  ASSERT_GT(a_ffmpeg, 0);
  auto b = open_video(long_movie());
  ASSERT_TRUE(b);
  ASSERT_EQ(code_of(at(*b, 3.0)), 3);
  auto both = test::children_named("ffmpeg");
  ASSERT_EQ(both.size(), 2u);
  const pid_t b_ffmpeg = both[0] == a_ffmpeg ? both[1] : both[0];

  a->release_stream();
  EXPECT_TRUE(test::wait_process_end(a_ffmpeg, 10s)) << "a release request stops the stream";
  VideoDecoder copy = *b;
  b.reset();
  EXPECT_EQ(test::children_named("ffmpeg"), std::vector<pid_t>{b_ffmpeg}) << "a copy still holds b's session";
  EXPECT_EQ(code_of(at(copy, 3.5)), 3);
  EXPECT_EQ(test::children_named("ffmpeg"), std::vector<pid_t>{b_ffmpeg});
  copy = VideoDecoder{};
  EXPECT_TRUE(test::wait_process_end(b_ffmpeg, 10s)) << "releasing the last handle kills FFmpeg";
  EXPECT_EQ(code_of(at(*a, 4.0)), 4) << "a released stream starts again on the next request";
}

}  // namespace
}  // namespace marvokel::decoder
