#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>
#include <mutex>
#include <thread>

#include "common/json/Json.h"
#include "daemon/recording/media/AudioBufferQueue.h"
#include "daemon/recording/media/MediaWriter.h"
#include "support/CommandOutput.h"
#include "support/TempTree.h"

namespace marvokel::daemon::media {
namespace {

using marvokel::json::Json;

// What ffprobe reads from a written file: its first stream and the container.
struct Probe {
  Json stream;
  Json format;
};

Probe probe(const std::filesystem::path& path) {
  auto result = test::command_output("ffprobe -v error -count_frames -show_streams -show_format -of json '" +
                                     path.string() + "'");
  EXPECT_EQ(result.status, 0) << result.out;
  Json json = Json::parse(result.out, nullptr, false);
  if (json.is_discarded() || !json.contains("streams") || json["streams"].empty()) {
    ADD_FAILURE() << "ffprobe gave no stream: " << result.out;
    return {};
  }
  return {json["streams"][0], json["format"]};
}

double number(const Json& value) { return std::stod(value.get<std::string>()); }

// Waits for the writer's completion handler, with a deadline.
bool finishAndWait(MediaWriter& writer) {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  writer.finishWriting([&] {
    std::lock_guard lock(mutex);
    finished = true;
    done.notify_all();
  });
  std::unique_lock lock(mutex);
  return done.wait_for(lock, std::chrono::seconds(30), [&] { return finished; });
}

PixelBufferRef solid(int width, int height, std::uint8_t b, std::uint8_t g, std::uint8_t r) {
  auto frame = std::make_shared<PixelBuffer>(PixelBuffer::black(width, height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = frame->row(y) + x * 4;
      p[0] = b;
      p[1] = g;
      p[2] = r;
    }
  return frame;
}

// BT.709 limited-range Y, Cb, Cr of an RGB colour.
std::array<int, 3> yuv709(int r, int g, int b) {
  const double y = (0.2126 * r + 0.7152 * g + 0.0722 * b) / 255.0;
  return {int(std::lround(16 + 219 * y)), int(std::lround(128 + 224 * (b / 255.0 - y) / 1.8556)),
          int(std::lround(128 + 224 * (r / 255.0 - y) / 1.5748))};
}

// A flat colour as a recording's 4:2:0 frame: BT.709, limited range.
PixelBufferRef solid420(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  auto frame = std::make_shared<PixelBuffer>(PixelBuffer::black(width, height, PixelBuffer::Format::yuv420));
  const std::array<int, 3> values = yuv709(r, g, b);
  for (int i = 0; i < 3; ++i)
    for (int row = 0; row < (i == 0 ? height : height / 2); ++row)
      std::memset(frame->plane(i) + row * frame->planeStride(i), values[std::size_t(i)],
                  std::size_t(i == 0 ? width : width / 2));
  return frame;
}

// Random pixels: nothing in one can be predicted from another frame or from
// its own neighbours, so each is dear to encode (and no dearer to convert).
PixelBufferRef noise(int width, int height, std::uint64_t seed) {
  auto frame = std::make_shared<PixelBuffer>(PixelBuffer::black(width, height));
  std::uint64_t state = seed * 0x9E3779B97F4A7C15ull;
  for (std::size_t i = 0; i + 8 <= frame->bytes.size(); i += 8) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    std::memcpy(frame->bytes.data() + i, &state, 8);
  }
  return frame;
}

// Appends, waiting for readiness the way the recorder's callers do.
void appendWhenReady(VideoInput& input, const PixelBufferRef& frame, MediaTime pts) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!input.isReadyForMoreMediaData()) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "video input never became ready";
    std::this_thread::yield();
  }
  ASSERT_TRUE(input.append(frame, pts));
}

void appendWhenReady(AudioInput& input, const AudioChunk& chunk) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!input.isReadyForMoreMediaData()) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "audio input never became ready";
    std::this_thread::yield();
  }
  ASSERT_TRUE(input.append(chunk));
}

// Average colour (r, g, b) of the decoded first frame, read back with ffmpeg.
std::array<int, 3> firstFrameColour(const std::filesystem::path& path) {
  auto result = test::command_output("ffmpeg -v error -i '" + path.string() +
                                     "' -frames:v 1 -vf scale=1:1 -f rawvideo -pix_fmt rgb24 -");
  EXPECT_EQ(result.out.size(), 3u);
  if (result.out.size() != 3) return {-1, -1, -1};
  return {std::uint8_t(result.out[0]), std::uint8_t(result.out[1]), std::uint8_t(result.out[2])};
}

// Average Y, Cb, Cr of one decoded frame as the movie holds them (no colour conversion on the way).
std::array<int, 3> frameYuv(const std::filesystem::path& path, int frame) {
  auto result = test::command_output("ffmpeg -v error -i '" + path.string() + "' -vf 'select=eq(n\\," +
                                     std::to_string(frame) +
                                     "),scale=1:1' -frames:v 1 -f rawvideo -pix_fmt yuv444p -");
  EXPECT_EQ(result.out.size(), 3u);
  if (result.out.size() != 3) return {-1, -1, -1};
  return {std::uint8_t(result.out[0]), std::uint8_t(result.out[1]), std::uint8_t(result.out[2])};
}

// The loudest sample (dBFS) of a stretch of the file, by ffmpeg's volumedetect.
double maxVolume(const std::filesystem::path& path, double start, double length) {
  auto result = test::command_output("ffmpeg -v info -nostats -ss " + std::to_string(start) + " -t " +
                                     std::to_string(length) + " -i '" + path.string() +
                                     "' -af volumedetect -f null - 2>&1");
  auto at = result.out.find("max_volume: ");
  if (at == std::string::npos) {
    ADD_FAILURE() << result.out;
    return 0;
  }
  std::string value = result.out.substr(at + 12, result.out.find(' ', at + 12) - at - 12);
  return value == "-inf" ? -1000.0 : std::stod(value);
}

class LibavWritersTest : public ::testing::Test {
 protected:
  test::TempTree tree;
  std::shared_ptr<WriterFactory> factory = libavWriterFactory();
};

TEST_F(LibavWritersTest, MovieHoldsEveryFrameAsHighProfileH264UntilTheSessionEnd) {
  auto path = tree / "recording.mov";
  auto handle = factory->movie({path.string(), 320, 180, 30, 2'000'000, false});
  ASSERT_TRUE(handle) << handle.error();
  EXPECT_EQ(handle->video->pixelBufferPool(), nullptr);  // no pool before writing starts
  EXPECT_FALSE(handle->video->append(solid(320, 180, 255, 0, 0), MediaTime::zero()));

  ASSERT_TRUE(handle->writer->startWriting());
  handle->writer->startSession(MediaTime::zero());
  ASSERT_NE(handle->video->pixelBufferPool(), nullptr);
  for (int i = 0; i < 30; ++i) appendWhenReady(*handle->video, solid(320, 180, 255, 0, 0), MediaTime::make(i, 30));
  // A frame that does not move forward in time is refused.
  EXPECT_FALSE(handle->video->append(solid(320, 180, 255, 0, 0), MediaTime::make(29, 30)));
  handle->writer->endSession(MediaTime::make(3, 2));
  handle->video->markAsFinished();
  EXPECT_FALSE(handle->video->isReadyForMoreMediaData());
  ASSERT_TRUE(finishAndWait(*handle->writer));
  EXPECT_EQ(handle->writer->status(), MediaWriter::Status::completed) << handle->writer->error().value_or("");

  Probe p = probe(path);
  EXPECT_EQ(p.stream["codec_name"], "h264");
  EXPECT_EQ(p.stream["profile"], "High");
  EXPECT_EQ(p.stream["pix_fmt"], "yuv420p");
  EXPECT_EQ(p.stream["width"], 320);
  EXPECT_EQ(p.stream["height"], 180);
  EXPECT_EQ(p.stream["has_b_frames"], 0);
  EXPECT_EQ(p.stream["nb_read_frames"], "30");
  // The last frame lasts until the session end, 1.5 s, not 1 s.
  EXPECT_NEAR(number(p.stream["duration"]), 1.5, 0.002);
  EXPECT_NE(p.format["format_name"].get<std::string>().find("mov"), std::string::npos);
  auto colour = firstFrameColour(path);  // BGRA blue stays blue
  EXPECT_LT(colour[0], 40);
  EXPECT_LT(colour[1], 40);
  EXPECT_GT(colour[2], 200);
}

// A screen as recordings mostly show one: lines of small glyphs on white,
// still from frame to frame, and one block that moves across them.
PixelBufferRef textScreen(int width, int height, int frame) {
  auto screen = solid(width, height, 250, 250, 250);
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  for (int line = 8; line + 10 < height; line += 16) {
    for (int x = 8; x + 6 < width; x += 7) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      for (int gy = 0; gy < 9; ++gy)
        for (int gx = 0; gx < 5; ++gx)
          if ((state >> (gy * 5 + gx)) & 1) std::memset(screen->row(line + gy) + (x + gx) * 4, 30, 3);
    }
  }
  const int left = (frame * 9) % (width - 64);
  for (int y = 40; y < 104; ++y)
    for (int x = left; x < left + 64; ++x) std::memcpy(screen->row(y) + x * 4, "\x20\x80\xe0", 3);
  return screen;
}

TEST_F(LibavWritersTest, MovieSpendsTheBitsThePictureNeedsUpToItsRateWithAKeyFrameEverySecond) {
  struct Case {
    const char* name;
    std::int64_t bitRate;
    std::function<PixelBufferRef(int)> frame;
    double mostMegabitsPerSecond;
  };
  // The recorder's least rate (50 Mb/s) is far above what a screen of text
  // needs: the movie takes a small part of it. Noise needs more than any
  // rate: the movie keeps to the rate it was given.
  const Case cases[] = {
      {"screen of text", 50'000'000, [](int i) { return textScreen(640, 360, i); }, 5.0},
      // Up to the rate, and the one-second buffer the first frame may fill.
      {"noise", 2'000'000, [](int i) { return noise(320, 180, std::uint64_t(i) + 1); }, 2.0 * 1.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = tree / (std::string(c.name) + ".mov");
    const PixelBufferRef first = c.frame(0);
    auto handle = factory->movie({path.string(), first->width, first->height, 30, c.bitRate, false});
    ASSERT_TRUE(handle) << handle.error();
    ASSERT_TRUE(handle->writer->startWriting());
    handle->writer->startSession(MediaTime::zero());
    for (int i = 0; i < 90; ++i) appendWhenReady(*handle->video, c.frame(i), MediaTime::make(i, 30));
    handle->writer->endSession(MediaTime::make(3, 1));
    ASSERT_TRUE(finishAndWait(*handle->writer));
    ASSERT_EQ(handle->writer->status(), MediaWriter::Status::completed) << handle->writer->error().value_or("");

    const auto frames = test::command_output("ffprobe -v error -select_streams v:0 -show_entries frame=key_frame,pict_type "
                                             "-of csv=p=0 '" + path.string() + "'");
    // One "key,type" line a frame (side data lines are left out).
    std::vector<int> keys;
    int index = 0, bidirectional = 0;
    std::istringstream lines(frames.out);
    for (std::string line; std::getline(lines, line);) {
      if (line.size() < 3 || (line[0] != '0' && line[0] != '1') || line[1] != ',') continue;
      if (line[0] == '1') keys.push_back(index);
      if (line[2] == 'B') ++bidirectional;
      ++index;
    }
    EXPECT_EQ(index, 90);
    // A key frame every second at the latest (x264 adds one where the
    // picture changes whole, as every frame of noise does).
    ASSERT_FALSE(keys.empty());
    EXPECT_EQ(keys.front(), 0);
    keys.push_back(index);
    for (std::size_t k = 1; k < keys.size(); ++k) EXPECT_LE(keys[k] - keys[k - 1], 30) << keys[k];
    EXPECT_EQ(bidirectional, 0);
    const double megabitsPerSecond = double(std::filesystem::file_size(path)) * 8 / 1e6 / 3.0;
    EXPECT_LT(megabitsPerSecond, c.mostMegabitsPerSecond);
  }
}

TEST_F(LibavWritersTest, MovieWithoutSessionEndLastsOneFrameIntervalPastTheLastFrame) {
  auto path = tree / "plain.mov";
  auto handle = factory->movie({path.string(), 64, 64, 10, 500'000, false});
  ASSERT_TRUE(handle) << handle.error();
  ASSERT_TRUE(handle->writer->startWriting());
  handle->writer->startSession(MediaTime::make(5, 1));  // stamps are read from the session start
  for (int i = 0; i < 5; ++i)
    appendWhenReady(*handle->video, solid(64, 64, 0, 255, 0), MediaTime::make(5, 1) + MediaTime::make(i, 10));
  ASSERT_TRUE(finishAndWait(*handle->writer));
  ASSERT_EQ(handle->writer->status(), MediaWriter::Status::completed) << handle->writer->error().value_or("");
  Probe p = probe(path);
  EXPECT_EQ(p.stream["nb_read_frames"], "5");
  EXPECT_NEAR(number(p.stream["duration"]), 0.5, 0.002);
  // A completed file stays completed.
  handle->writer->cancelWriting();
  EXPECT_EQ(handle->writer->status(), MediaWriter::Status::completed);
  EXPECT_TRUE(std::filesystem::exists(path));
}

TEST_F(LibavWritersTest, MirroredMovieCarriesAFlippedDisplayMatrixAndOddSizesArePadded) {
  auto path = tree / "camera.mov";
  auto handle = factory->movie({path.string(), 101, 51, 30, 1'000'000, true});
  ASSERT_TRUE(handle) << handle.error();
  ASSERT_TRUE(handle->writer->startWriting());
  handle->writer->startSession(MediaTime::zero());
  for (int i = 0; i < 3; ++i) appendWhenReady(*handle->video, solid(101, 51, 0, 0, 255), MediaTime::make(i, 30));
  // A frame of another size is scaled to the movie's.
  appendWhenReady(*handle->video, solid(40, 30, 0, 0, 255), MediaTime::make(3, 30));
  ASSERT_TRUE(finishAndWait(*handle->writer));
  ASSERT_EQ(handle->writer->status(), MediaWriter::Status::completed) << handle->writer->error().value_or("");
  Probe p = probe(path);
  EXPECT_EQ(p.stream["nb_read_frames"], "4");
  EXPECT_EQ(p.stream["width"], 102);
  EXPECT_EQ(p.stream["height"], 52);
  ASSERT_TRUE(p.stream.contains("side_data_list")) << p.stream.dump();
  std::string sideData = p.stream["side_data_list"].dump();
  EXPECT_NE(sideData.find("Display Matrix"), std::string::npos) << sideData;
  EXPECT_NE(sideData.find("-65536"), std::string::npos) << sideData;  // x scaled by -1
}

// A recording's 4:2:0 frames go to the encoder as they are, and the writer
// lets go of each once encoded: the screen stream reuses them and would run
// out. Frames of another size are scaled; BGRA ones still come out right.
TEST_F(LibavWritersTest, MovieOf420FramesShowsTheirColoursAndGivesEveryFrameBack) {
  auto path = tree / "screen.mov";
  MovieWriterSettings settings{path.string(), 320, 180, 30, 2'000'000, false};
  settings.frames = PixelBuffer::Format::yuv420;
  auto handle = factory->movie(settings);
  ASSERT_TRUE(handle) << handle.error();
  ASSERT_TRUE(handle->writer->startWriting());
  handle->writer->startSession(MediaTime::zero());
  struct Case {
    PixelBufferRef frame;
    std::array<int, 3> rgb;
  };
  const std::vector<Case> cases{
      {solid420(320, 180, 200, 30, 40), {200, 30, 40}},
      {solid(320, 180, 20, 200, 60), {60, 200, 20}},      // B, G, R
      {solid420(160, 90, 240, 220, 20), {240, 220, 20}},  // scaled to the movie's size
      {solid420(320, 180, 30, 160, 220), {30, 160, 220}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    appendWhenReady(*handle->video, cases[i].frame, MediaTime::make(std::int64_t(i), 30));
  }
  ASSERT_TRUE(finishAndWait(*handle->writer));
  ASSERT_EQ(handle->writer->status(), MediaWriter::Status::completed) << handle->writer->error().value_or("");
  EXPECT_EQ(probe(path).stream["nb_read_frames"], "4");
  EXPECT_EQ(probe(path).stream["width"], 320);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(cases[i].frame.use_count(), 1) << "the writer still holds the frame";
    const auto seen = frameYuv(path, int(i));
    const auto expected = yuv709(cases[i].rgb[0], cases[i].rgb[1], cases[i].rgb[2]);
    for (std::size_t c = 0; c < 3; ++c) EXPECT_NEAR(seen[c], expected[c], 3) << "plane " << c;
  }
}

TEST_F(LibavWritersTest, ABusyEncoderMakesTheInputNotReadyUntilItCatchesUp) {
  auto path = tree / "busy.mov";
  auto handle = factory->movie({path.string(), 1920, 1080, 60, 20'000'000, false});
  ASSERT_TRUE(handle) << handle.error();
  std::atomic<int> reports{0};
  handle->writer->addObserver([&] { ++reports; });
  ASSERT_TRUE(handle->writer->startWriting());
  handle->writer->startSession(MediaTime::zero());
  // Full-HD frames handed over without waiting outrun the encoder: the
  // input turns busy and refuses frames instead of queueing without bound.
  // Each frame is new noise, which takes the encoder two to three times as
  // long as its conversion here, loaded machine or not. (A solid colour costs
  // next to nothing to encode: with conversion slowed by load, the encoder
  // kept up for over a hundred frames.)
  const std::array<PixelBufferRef, 2> frames{noise(1920, 1080, 1), noise(1920, 1080, 2)};
  int accepted = 0;
  bool sawBusy = false;
  // The reports counted before the last look that found the input busy: the
  // encoder may catch up (and report) before the loop ends.
  int reportsWhileBusy = 0;
  // How soon depends on the machine: frames go on until one is refused.
  int offered = 0;
  for (; offered < 600 && accepted == offered; ++offered) {
    if (handle->video->append(frames[std::size_t(offered) % frames.size()], MediaTime::make(offered, 60))) ++accepted;
    const int seen = reports.load();
    if (!handle->video->isReadyForMoreMediaData()) {
      sawBusy = true;
      reportsWhileBusy = seen;
    }
  }
  EXPECT_TRUE(sawBusy);
  EXPECT_LT(accepted, offered);
  // It reports readiness again once it has caught up. The report follows the
  // change of state on the encoder thread, so both are waited for.
  const auto caughtUp = [&] { return handle->video->isReadyForMoreMediaData() && reports.load() > reportsWhileBusy; };
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!caughtUp() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  EXPECT_TRUE(handle->video->isReadyForMoreMediaData());
  EXPECT_GT(reports.load(), reportsWhileBusy);
  ASSERT_TRUE(finishAndWait(*handle->writer));
  ASSERT_EQ(handle->writer->status(), MediaWriter::Status::completed) << handle->writer->error().value_or("");
  EXPECT_EQ(probe(path).stream["nb_read_frames"], std::to_string(accepted));
}

AudioChunk tone(int frames, MediaTime pts, int rate = 48000, int channels = 2) {
  std::vector<float> samples(std::size_t(frames) * std::size_t(channels));
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      samples[std::size_t(i * channels + c)] = 0.25f * std::sin(2 * M_PI * 440.0 * i / rate);
  std::vector<std::uint8_t> bytes(samples.size() * sizeof(float));
  std::memcpy(bytes.data(), samples.data(), bytes.size());
  return makeAudioChunk({rate, channels, AudioFormat::Sample::f32, false}, std::move(bytes), pts);
}

TEST_F(LibavWritersTest, AudioFileIsAacAtTheRequestedFormatWithGapsFilledBySilence) {
  auto path = tree / "system.m4a";
  auto handle = factory->audio({path.string(), 48000, 2, 320000});
  ASSERT_TRUE(handle) << handle.error();
  ASSERT_TRUE(handle->writer->startWriting());
  handle->writer->startSession(MediaTime::zero());
  // 0.5 s in 10 ms chunks, a 250 ms hole in the stamps, 0.5 s more.
  for (int i = 0; i < 50; ++i) appendWhenReady(*handle->audio, tone(480, MediaTime::make(i * 480, 48000)));
  for (int i = 0; i < 50; ++i)
    appendWhenReady(*handle->audio, tone(480, MediaTime::make(36000 + i * 480, 48000)));
  handle->audio->markAsFinished();
  ASSERT_TRUE(finishAndWait(*handle->writer));
  ASSERT_EQ(handle->writer->status(), MediaWriter::Status::completed) << handle->writer->error().value_or("");

  Probe p = probe(path);
  EXPECT_EQ(p.stream["codec_name"], "aac");
  EXPECT_EQ(p.stream["sample_rate"], "48000");
  EXPECT_EQ(p.stream["channels"], 2);
  EXPECT_NEAR(number(p.stream["duration"]), 1.25, 0.001);
  EXPECT_NE(p.format["format_name"].get<std::string>().find("mp4"), std::string::npos);
  // The hole is silent, the tone around it at about -12 dBFS (0.25).
  EXPECT_LT(maxVolume(path, 0.53, 0.19), -80.0);
  EXPECT_NEAR(maxVolume(path, 0.1, 0.3), -12.0, 1.5);
  EXPECT_NEAR(maxVolume(path, 0.8, 0.3), -12.0, 1.5);
}

TEST_F(LibavWritersTest, AudioInOtherLayoutsIsConvertedAndOverlapsAreDropped) {
  auto path = tree / "mic.m4a";
  auto handle = factory->audio({path.string(), 48000, 2, 320000});
  ASSERT_TRUE(handle) << handle.error();
  ASSERT_TRUE(handle->writer->startWriting());
  handle->writer->startSession(MediaTime::make(10, 1));
  // Planar 16-bit mono at 24 kHz: 0.5 s, then a chunk stamped 0.1 s too early.
  auto mono = [](int frames, MediaTime pts) {
    std::vector<std::uint8_t> bytes(std::size_t(frames) * 2, 0x10);
    return makeAudioChunk({24000, 1, AudioFormat::Sample::s16, true}, std::move(bytes), pts);
  };
  appendWhenReady(*handle->audio, mono(12000, MediaTime::make(10, 1)));
  appendWhenReady(*handle->audio, mono(12000, MediaTime::make(104, 10)));
  ASSERT_TRUE(finishAndWait(*handle->writer));
  ASSERT_EQ(handle->writer->status(), MediaWriter::Status::completed) << handle->writer->error().value_or("");
  Probe p = probe(path);
  EXPECT_EQ(p.stream["sample_rate"], "48000");
  EXPECT_EQ(p.stream["channels"], 2);
  // 0.5 s + (0.5 s less the 0.1 s overlap)
  EXPECT_NEAR(number(p.stream["duration"]), 0.9, 0.005);
}

TEST_F(LibavWritersTest, TheAudioQueueFeedsARealFileThroughItsBusySpells) {
  auto path = tree / "queued.m4a";
  auto handle = factory->audio({path.string(), 48000, 2, 320000});
  ASSERT_TRUE(handle) << handle.error();
  ASSERT_TRUE(handle->writer->startWriting());
  handle->writer->startSession(MediaTime::zero());
  std::atomic<int> failures{0};
  auto queue = AudioBufferQueue::make(handle->writer, handle->audio, AudioBufferQueue::kDefaultMaximumQueuedBytes,
                                      silencePrefix, retimed, nullptr, [&](const RecorderFailure&) { ++failures; });
  // Far more chunks than the input holds at once, then 0.3 s of silence and 0.2 s more tone.
  for (int i = 0; i < 200; ++i) ASSERT_TRUE(queue->enqueue(tone(480, MediaTime::make(i * 480, 48000))));
  AudioChunk shape = *muted(tone(1024, MediaTime::zero()));
  ASSERT_TRUE(queue->enqueueSilence(shape, MediaTime::make(96000, 48000), MediaTime::make(110400, 48000)));
  for (int i = 0; i < 20; ++i)
    ASSERT_TRUE(queue->enqueue(tone(480, MediaTime::make(110400 + i * 480, 48000))));

  std::mutex mutex;
  std::condition_variable done;
  std::optional<std::optional<RecorderFailure>> outcome;
  queue->finish([&](std::optional<RecorderFailure> failure) {
    std::lock_guard lock(mutex);
    outcome = std::move(failure);
    done.notify_all();
  });
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(done.wait_for(lock, std::chrono::seconds(30), [&] { return outcome.has_value(); }));
  }
  ASSERT_EQ(*outcome, std::nullopt) << (*outcome)->description();
  ASSERT_TRUE(finishAndWait(*handle->writer));
  ASSERT_EQ(handle->writer->status(), MediaWriter::Status::completed) << handle->writer->error().value_or("");
  EXPECT_EQ(failures.load(), 0);
  EXPECT_NEAR(number(probe(path).stream["duration"]), 2.5, 0.001);
  EXPECT_LT(maxVolume(path, 2.03, 0.25), -80.0);
  EXPECT_NEAR(maxVolume(path, 2.32, 0.15), -12.0, 1.5);
}

// What a process that dies leaves: the file as it is on disk while the writer
// still writes. It plays up to its last complete fragment (about a second
// behind), keeps its brand, and the finished file has its full length.
TEST_F(LibavWritersTest, FilesPlayWhileTheyAreStillBeingWritten) {
  const auto snapshotDuration = [this](const std::filesystem::path& path) {
    const auto copy = tree / ("copy-" + path.filename().string());
    std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing);
    auto result = test::command_output("ffprobe -v error -show_entries format=duration -of csv=p=0 '" +
                                       copy.string() + "'");
    return result.status == 0 && !result.out.empty() && result.out != "N/A\n" ? std::stod(result.out) : 0.0;
  };
  const auto brand = [](const std::filesystem::path& path) {
    auto result = test::command_output("ffprobe -v error -show_entries format_tags=major_brand -of csv=p=0 '" +
                                       path.string() + "'");
    return result.out.substr(0, result.out.find('\n'));
  };

  auto moviePath = tree / "recording.mov";
  auto movie = factory->movie({moviePath.string(), 64, 64, 10, 500'000, false});
  ASSERT_TRUE(movie) << movie.error();
  ASSERT_TRUE(movie->writer->startWriting());
  movie->writer->startSession(MediaTime::zero());
  for (int i = 0; i < 40; ++i)
    appendWhenReady(*movie->video, solid(64, 64, 0, std::uint8_t(i * 6), 0), MediaTime::make(i, 10));
  double partial = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while ((partial = snapshotDuration(moviePath)) < 2.0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
  EXPECT_GE(partial, 2.0) << "3.9 s handed over, the disk holds whole fragments of it";
  auto decoded = test::command_output("ffmpeg -v error -i '" + (tree / "copy-recording.mov").string() +
                                      "' -f null - 2>&1");
  EXPECT_EQ(decoded.status, 0) << decoded.out;
  EXPECT_EQ(brand(tree / "copy-recording.mov"), "qt  ");

  auto audioPath = tree / "mic.m4a";
  auto audio = factory->audio({audioPath.string(), 48000, 2, 320000});
  ASSERT_TRUE(audio) << audio.error();
  ASSERT_TRUE(audio->writer->startWriting());
  audio->writer->startSession(MediaTime::zero());
  for (int i = 0; i < 350; ++i) appendWhenReady(*audio->audio, tone(480, MediaTime::make(i * 480, 48000)));
  while ((partial = snapshotDuration(audioPath)) < 2.0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
  EXPECT_GE(partial, 2.0) << "3.5 s handed over";
  EXPECT_EQ(brand(tree / "copy-mic.m4a"), "M4A ");

  movie->writer->endSession(MediaTime::make(4, 1));
  movie->video->markAsFinished();
  ASSERT_TRUE(finishAndWait(*movie->writer));
  ASSERT_EQ(movie->writer->status(), MediaWriter::Status::completed) << movie->writer->error().value_or("");
  Probe finished = probe(moviePath);
  EXPECT_EQ(finished.stream["nb_read_frames"], "40");
  EXPECT_NEAR(number(finished.format["duration"]), 4.0, 0.002);
  audio->audio->markAsFinished();
  ASSERT_TRUE(finishAndWait(*audio->writer));
  EXPECT_NEAR(number(probe(audioPath).stream["duration"]), 3.5, 0.03);
}

TEST_F(LibavWritersTest, WritersRefuseExistingFilesAndLinksAndCancelDeletesTheFile) {
  auto existing = tree / "existing.mov";
  { std::ofstream(existing) << "keep"; }
  auto refused = factory->movie({existing.string(), 64, 64, 30, 1'000'000, false});
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("existing.mov"), std::string::npos) << refused.error();

  auto target = tree / "target.txt";
  { std::ofstream(target) << "untouched"; }
  auto link = tree / "link.m4a";
  std::filesystem::create_symlink(target, link);
  EXPECT_FALSE(factory->audio({link.string(), 48000, 2, 320000}));
  EXPECT_EQ(std::filesystem::file_size(target), 9u);

  auto cancelled = tree / "cancelled.mov";
  auto handle = factory->movie({cancelled.string(), 64, 64, 30, 1'000'000, false});
  ASSERT_TRUE(handle) << handle.error();
  ASSERT_TRUE(handle->writer->startWriting());
  handle->writer->startSession(MediaTime::zero());
  appendWhenReady(*handle->video, solid(64, 64, 0, 0, 0), MediaTime::zero());
  handle->writer->cancelWriting();
  EXPECT_EQ(handle->writer->status(), MediaWriter::Status::cancelled);
  EXPECT_FALSE(std::filesystem::exists(cancelled));
  EXPECT_FALSE(handle->video->append(solid(64, 64, 0, 0, 0), MediaTime::make(1, 30)));

  // A writer dropped before it started leaves no empty file behind.
  auto unused = tree / "unused.m4a";
  { auto dropped = factory->audio({unused.string(), 48000, 2, 320000}); ASSERT_TRUE(dropped); }
  EXPECT_FALSE(std::filesystem::exists(unused));
}

TEST_F(LibavWritersTest, ObserversHearStatusChangesAndAFailedWriteFailsTheWriter) {
  auto path = tree / "observed.m4a";
  auto handle = factory->audio({path.string(), 48000, 2, 320000});
  ASSERT_TRUE(handle) << handle.error();
  std::atomic<int> reports{0};
  auto token = handle->writer->addObserver([&] { ++reports; });
  ASSERT_TRUE(handle->writer->startWriting());
  EXPECT_GE(reports.load(), 1);
  EXPECT_EQ(handle->writer->status(), MediaWriter::Status::writing);
  // Nothing is taken before the session starts.
  EXPECT_FALSE(handle->audio->append(tone(480, MediaTime::zero())));
  handle->writer->startSession(MediaTime::zero());
  // A chunk whose data is shorter than its frames claim fails the writer on the writer thread.
  AudioChunk broken = tone(480, MediaTime::zero());
  broken.frames = 4800;
  ASSERT_TRUE(handle->audio->append(broken));
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (handle->writer->status() == MediaWriter::Status::writing && std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
  EXPECT_EQ(handle->writer->status(), MediaWriter::Status::failed);
  EXPECT_EQ(handle->writer->error(), "Audio chunk has no usable samples");
  EXPECT_FALSE(handle->audio->isReadyForMoreMediaData());
  handle->writer->removeObserver(token);
  int before = reports.load();
  handle->writer->cancelWriting();
  EXPECT_EQ(reports.load(), before);
}

}  // namespace
}  // namespace marvokel::daemon::media
