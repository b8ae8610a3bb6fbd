#include "app/video/encoder/Encoder.h"

#include <sys/stat.h>

#include <fstream>
#include <thread>

#include <gmock/gmock.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support/CommandOutput.h"
#include "support/TempTree.h"
#include "common/files/FileIo.h"

namespace marvokel::encoder {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// One run_encoder thread wired to channels the test drives as the encode loop would.
class EncoderRun {
 public:
  EncoderRun(const std::filesystem::path& ffmpeg, const std::filesystem::path& staging,
             const std::filesystem::path& output, EncoderSettings settings) {
    auto [frames_tx, frames_rx] = thread::make_channel<EncoderMessage>(3);
    auto [buffers_tx, buffers_rx] = thread::make_channel<PixelBuffer>(4);
    auto [status_tx, status_rx] = thread::make_channel<EncoderStatus>(1);
    frames_.emplace(std::move(frames_tx));
    buffers_.emplace(std::move(buffers_rx));
    status_.emplace(std::move(status_rx));
    EncoderInputs inputs{std::move(frames_rx), std::move(buffers_tx), std::move(status_tx), stop,  slot,
                         output,               settings,              ffmpeg,                staging};
    thread_ = std::thread(run_encoder, std::move(inputs));
  }
  ~EncoderRun() { teardown(); }

  EncoderStatus status() {
    auto s = status_->recv_until(std::chrono::steady_clock::now() + 30s);
    EXPECT_TRUE(s) << "no status";
    return s ? *s : EncoderStatus("no status");
  }

  bool send_frame(std::uint32_t w, std::uint32_t h, std::uint8_t shade, std::int64_t index) {
    PixelBuffer pixels(std::size_t{w} * h * 4, shade);
    return frames_->send(FrameMessage{std::move(pixels), index * 333333, 333333, {}});
  }

  bool send(EncoderMessage message) { return frames_->send(std::move(message)); }

  std::optional<EncoderResult> finish() {
    auto [tx, rx] = thread::make_channel<EncoderResult>(1);
    if (!frames_->send(FinishMessage{std::move(tx)})) return std::nullopt;
    auto reply = rx.recv_until(std::chrono::steady_clock::now() + 60s);
    if (!reply) return std::nullopt;
    return *reply;
  }

  int returned_buffers() {
    int n = 0;
    while (buffers_->try_recv()) ++n;
    return n;
  }

  // As the encode loop's teardown does it.
  void teardown() {
    if (!thread_.joinable()) return;
    stop->store(true);
    {
      std::lock_guard lock(slot->mutex);
      if (slot->child) slot->child->kill(SIGKILL);
    }
    frames_.reset();
    thread_.join();
    std::lock_guard lock(slot->mutex);
    slot->child.reset();
  }

  std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<ChildSlot> slot = std::make_shared<ChildSlot>();

 private:
  std::optional<thread::Sender<EncoderMessage>> frames_;
  std::optional<thread::Receiver<PixelBuffer>> buffers_;
  std::optional<thread::Receiver<EncoderStatus>> status_;
  std::thread thread_;
};

std::filesystem::path write_script(const std::filesystem::path& path, const std::string& body) {
  std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
  ::chmod(path.c_str(), 0755);
  return path;
}

std::string probe(const std::filesystem::path& file, const std::string& entries) {
  return test::command_output("ffprobe -v error -count_frames -show_entries " + entries + " -of csv=p=0 '" +
                              file.string() + "'")
      .out;
}

std::vector<std::uint8_t> tone_bytes(double seconds) {
  const std::size_t frames = static_cast<std::size_t>(seconds * 48000);
  std::vector<std::uint8_t> bytes(frames * 4);
  for (std::size_t i = 0; i < frames; ++i) {
    const auto v = static_cast<std::int16_t>(8000 * ((i / 55) % 2 ? 1 : -1));  // ~436 Hz square
    for (int c = 0; c < 2; ++c) {
      bytes[i * 4 + c * 2] = static_cast<std::uint8_t>(v & 0xff);
      bytes[i * 4 + c * 2 + 1] = static_cast<std::uint8_t>((v >> 8) & 0xff);
    }
  }
  return bytes;
}

TEST(EncoderArguments, AudioInputOnlyWithAudio) {
  const EncoderSettings with{64, 48, 30, 1500000, true};
  const auto a = encode_arguments(with, "/p/a.pcm", "/o/x.mp4");
  const std::vector<std::string> head = {"-hide_banner", "-loglevel", "error", "-y", "-f", "rawvideo", "-pix_fmt",
                                         "bgra", "-video_size", "64x48", "-framerate", "30", "-i", "pipe:0",
                                         "-f", "s16le", "-ar", "48000", "-ac", "2", "-i", "/p/a.pcm"};
  ASSERT_GE(a.size(), head.size());
  EXPECT_EQ(std::vector<std::string>(a.begin(), a.begin() + head.size()), head);
  EXPECT_THAT(a, ::testing::Contains("1500000"));
  EXPECT_THAT(a, ::testing::Not(::testing::Contains("-an")));
  EXPECT_EQ(a.back(), "/o/x.mp4");

  EncoderSettings without = with;
  without.has_audio = false;
  without.frame_rate = 0;
  const auto b = encode_arguments(without, "/p/a.pcm", "/o/x.mp4");
  EXPECT_THAT(b, ::testing::Contains("-an"));
  EXPECT_THAT(b, ::testing::Not(::testing::Contains("/p/a.pcm")));
  EXPECT_EQ(b[11], "1");  // the frame rate is at least 1
}

TEST(EncoderArguments, ThreadCountOnlyWhenCapped) {
  EncoderSettings settings{64, 48, 30, 1500000, false};
  EXPECT_THAT(encode_arguments(settings, "/p/a.pcm", "/o/x.mp4"), ::testing::Not(::testing::Contains("-threads")));
  settings.threads = 6;
  const auto capped = encode_arguments(settings, "/p/a.pcm", "/o/x.mp4");
  const auto at = std::find(capped.begin(), capped.end(), "-threads");
  ASSERT_NE(at, capped.end());
  EXPECT_EQ(*(at + 1), "6");
  // An output option: after the input, for the video encoder.
  EXPECT_GT(at, std::find(capped.begin(), capped.end(), "pipe:0"));
}

TEST(EncoderPadding, LeadInSilenceInWholeFrames) {
  EXPECT_EQ(lead_in_padding_bytes(0), 0u);
  EXPECT_EQ(lead_in_padding_bytes(-5), 0u);
  EXPECT_EQ(lead_in_padding_bytes(333333), 6400u);
  EXPECT_EQ(lead_in_padding_bytes(10'000'000), 192000u);
  // No overflow at the far end of the range.
  EXPECT_EQ(lead_in_padding_bytes(std::numeric_limits<std::int64_t>::max()),
            static_cast<std::uint64_t>((static_cast<unsigned __int128>(std::numeric_limits<std::int64_t>::max()) *
                                            48000 + 4999936) / 10000000 * 4));
}

TEST(EncoderPadding, StagedSoundIsWholeAacFrames) {
  // The nearest whole number of 1024-sample frames, at least one.
  const std::pair<std::uint64_t, std::uint64_t> cases[] = {
      {0, 0}, {1, 1024}, {511, 1024}, {1024, 1024}, {1535, 1024}, {1536, 2048}, {288000, 287744}, {168000, 167936}};
  for (const auto& [frames, aligned] : cases) EXPECT_EQ(aac_aligned_frames(frames), aligned) << frames;
}

TEST(EncoderPadding, StagedName) {
  const auto name = staged_audio_name(std::chrono::system_clock::time_point(std::chrono::nanoseconds(42)));
  EXPECT_EQ(name, fmt::format("marvokel-export-audio-{}-42.pcm", ::getpid()));
  EXPECT_EQ(staged_audio_name(std::chrono::system_clock::time_point(-1s)),
            fmt::format("marvokel-export-audio-{}-0.pcm", ::getpid()));
}

TEST(Encoder, WritesH264AndAacWithTheRightSizeAndFrames) {
  test::TempTree tree;
  std::filesystem::create_directory(tree / "staging");
  const auto out = tree / "out.mp4";
  EncoderRun run("/usr/bin/ffmpeg", tree / "staging", out, {64, 48, 30, 600000, true});
  ASSERT_EQ(run.status(), std::nullopt);
  ASSERT_TRUE(run.send(AudioMessage{tone_bytes(1.0), 333333, 10'000'000}));
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(run.send_frame(64, 48, static_cast<std::uint8_t>(i * 8), i));
  auto result = run.finish();
  ASSERT_TRUE(result);
  ASSERT_TRUE(*result) << result->error();
  EXPECT_GT(run.returned_buffers(), 0);
  EXPECT_TRUE(std::filesystem::is_empty(tree / "staging"));  // staged audio removed

  EXPECT_EQ(probe(out, "stream=codec_type,codec_name,width,height,nb_read_frames"),
            "h264,video,64,48,30\naac,audio,48\n");  // 1.03 s staged as 48 whole AAC frames of 1024 samples
  const double audio = std::stod(test::command_output("ffprobe -v error -select_streams a -show_entries "
                                                      "stream=duration -of csv=p=0 '" + out.string() + "'").out);
  EXPECT_NEAR(audio, 1.0 + 1.0 / 30, 0.05);  // the lead-in silence is part of the track
}

// A fake FFmpeg that copies the staged audio (the input after "-f s16le ...
// -i") to "staged.copy" in the tree and eats the frames.
std::filesystem::path staged_audio_copier(const test::TempTree& tree) {
  return write_script(tree / "ffmpeg",
                      "prev=''; for a; do if [ \"$prev\" = '-i' ] && [ \"$a\" != 'pipe:0' ]; then cp \"$a\" '" +
                          (tree / "staged.copy").string() + "'; fi; prev=$a; done; cat >/dev/null");
}

TEST(Encoder, StagedAudioHoldsTheLeadInThenTheMix) {
  test::TempTree tree;
  std::filesystem::create_directory(tree / "staging");
  const auto fake = staged_audio_copier(tree);
  EncoderRun run(fake, tree / "staging", tree / "out.mp4", {4, 4, 30, 600000, true});
  ASSERT_EQ(run.status(), std::nullopt);
  const std::vector<std::uint8_t> mix = {1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_TRUE(run.send(AudioMessage{mix, 333333, 0}));
  ASSERT_TRUE(run.send_frame(4, 4, 0, 0));
  auto result = run.finish();
  ASSERT_TRUE(result && *result);
  auto copy = files::read_file(tree / "staged.copy");
  ASSERT_TRUE(copy);
  // 1600 + 2 frames are closest to two whole AAC frames: silence fills the rest.
  ASSERT_EQ(copy->size(), 2048u * 4);
  EXPECT_EQ(copy->find_first_not_of('\0'), 6400u);
  EXPECT_EQ(copy->substr(6400, mix.size()), std::string(mix.begin(), mix.end()));
  EXPECT_EQ(copy->find_first_not_of('\0', 6400 + mix.size()), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_empty(tree / "staging"));
}

TEST(Encoder, SoundSentInPartsIsStagedAsTheWholeWouldBe) {
  // Frames of sound, in parts: cut to whole AAC frames, or padded with silence.
  struct Case {
    std::uint64_t frames;
    std::vector<std::uint64_t> parts;  // frames per part
    std::size_t staged_frames;
  };
  const Case cases[] = {{3000, {1000, 1000, 1000}, 3072}, {4200, {4096, 104}, 4096}, {5000, {1, 4998, 1}, 5120}};
  for (const Case& c : cases) {
    test::TempTree tree;
    std::filesystem::create_directory(tree / "staging");
    const auto fake = staged_audio_copier(tree);
    EncoderRun run(fake, tree / "staging", tree / "out.mp4", {4, 4, 30, 600000, true});
    ASSERT_EQ(run.status(), std::nullopt);
    std::string sound;
    for (std::uint64_t i = 0; i < c.frames * 4; ++i) sound.push_back(static_cast<char>(1 + i % 251));
    std::uint64_t at = 0;
    for (std::uint64_t part : c.parts) {
      const std::vector<std::uint8_t> bytes(sound.begin() + std::ptrdiff_t(at), sound.begin() + std::ptrdiff_t(at + part * 4));
      ASSERT_TRUE(run.send(AudioMessage{bytes, 0, 0, c.frames * 4}));
      at += part * 4;
    }
    ASSERT_TRUE(run.send_frame(4, 4, 0, 0));
    auto result = run.finish();
    ASSERT_TRUE(result && *result);
    auto copy = files::read_file(tree / "staged.copy");
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->size(), c.staged_frames * 4) << c.frames;
    const std::size_t kept = std::min(sound.size(), copy->size());
    EXPECT_EQ(copy->substr(0, kept), sound.substr(0, kept)) << c.frames;
    EXPECT_EQ(copy->find_first_not_of('\0', kept), std::string::npos) << c.frames;
  }
}

TEST(Encoder, WithoutAudioTheStagedFileIsNeverMade) {
  test::TempTree tree;
  std::filesystem::create_directory(tree / "staging");
  const auto out = tree / "out.mp4";
  EncoderRun run("/usr/bin/ffmpeg", tree / "staging", out, {32, 32, 10, 600000, false});
  ASSERT_EQ(run.status(), std::nullopt);
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(run.send_frame(32, 32, 200, i));
  auto result = run.finish();
  ASSERT_TRUE(result && *result);
  EXPECT_EQ(probe(out, "stream=codec_type,nb_read_frames"), "video,5\n");
}

TEST(Encoder, FailuresAreReportedNeverSuccess) {
  test::TempTree tree;
  std::filesystem::create_directory(tree / "staging");
  struct Case {
    std::string name;
    std::string script;  // empty: no FFmpeg at all
    int frames;
    std::string expected_prefix;
  };
  // More frames than the pipe holds: a write meets the end that went.
  const int overflowing = 2 * kFramePipeBytes / (64 * 64 * 4) + 1;
  const std::vector<Case> cases = {
      {"gone", "echo 'Unrecognized option' >&2; exit 1", overflowing, "FFmpeg input failed: "},
      {"stderr", "cat >/dev/null; printf '  encoder exploded \\n' >&2; exit 3", 3, "encoder exploded"},
      {"silent", "cat >/dev/null; exit 3", 3, "FFmpeg exited with exit status: 3"},
      {"killed", "cat >/dev/null; kill -9 $$", 3, "FFmpeg exited with signal: 9"},
      {"no frames", "exit 0", 0, "no video frames were written"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto fake = write_script(tree / ("ffmpeg-" + std::to_string(&c - cases.data())), c.script);
    EncoderRun run(fake, tree / "staging", tree / "out.mp4", {64, 64, 30, 600000, false});
    ASSERT_EQ(run.status(), std::nullopt);
    for (int i = 0; i < c.frames; ++i) ASSERT_TRUE(run.send_frame(64, 64, 0, i));
    auto result = run.finish();
    ASSERT_TRUE(result);
    ASSERT_FALSE(*result);
    EXPECT_THAT(result->error(), StartsWith(c.expected_prefix));
    if (c.name == "stderr") {
      EXPECT_EQ(result->error(), "encoder exploded");
    }
  }
}

TEST(Encoder, MissingFfmpegIsAStartUpError) {
  test::TempTree tree;
  EncoderRun run(tree / "no-ffmpeg", tree.root(), tree / "out.mp4", {4, 4, 30, 1, false});
  EXPECT_EQ(run.status(), EncoderStatus(fmt::format("FFmpeg was not found at {}", (tree / "no-ffmpeg").string())));
  EncoderRun folder(tree.root(), tree.root(), tree / "out.mp4", {4, 4, 30, 1, false});
  EXPECT_THAT(folder.status().value_or(""), StartsWith("FFmpeg was not found at "));
}

TEST(Encoder, StopWhileRunningKillsFfmpegAndRemovesTheStagedAudio) {
  test::TempTree tree;
  std::filesystem::create_directory(tree / "staging");
  const auto pid_file = tree / "pid";
  const auto fake = write_script(tree / "ffmpeg", "echo $$ > '" + pid_file.string() + "'; cat >/dev/null; sleep 600");
  EncoderRun run(fake, tree / "staging", tree / "out.mp4", {4, 4, 30, 1, true});
  ASSERT_EQ(run.status(), std::nullopt);
  ASSERT_TRUE(run.send(AudioMessage{{0, 0, 0, 0}, 0, 0}));
  ASSERT_TRUE(run.send_frame(4, 4, 0, 0));
  // Once the child is registered the frame has gone to it.
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  pid_t pid = -1;
  while (std::chrono::steady_clock::now() < deadline) {
    std::lock_guard lock(run.slot->mutex);
    if (run.slot->child) {
      pid = run.slot->child->pid();
      break;
    }
  }
  ASSERT_GT(pid, 0);
  run.teardown();
  EXPECT_NE(::kill(pid, 0), 0);  // killed and reaped
  EXPECT_TRUE(std::filesystem::is_empty(tree / "staging"));
}

}  // namespace
}  // namespace marvokel::encoder
