#include "daemon/recording/media/AudioChunk.h"

#include <gtest/gtest.h>

#include "daemon/recording/media/PixelBuffer.h"
#include "daemon/recording/support/AudioChunks.h"

namespace marvokel::daemon::media {
namespace {

using testing::countingChunk;
using testing::sampleAt;

const MediaTime kStart = MediaTime::make(96000, 48000);  // 2 s

TEST(AudioChunkTest, InterleavedChunksComeBackUnchangedAndPlanarOnesAreInterleaved) {
  AudioChunk already = countingChunk(1024, kStart);
  auto same = interleaved(already);
  ASSERT_TRUE(same);
  EXPECT_EQ(same->data, already.data);  // the same block, not a copy

  AudioChunk planar = countingChunk(1024, kStart, 2, true);
  auto result = interleaved(planar);
  ASSERT_TRUE(result);
  EXPECT_FALSE(result->format.nonInterleaved);
  EXPECT_EQ(result->byteSize(), 8192u);
  EXPECT_EQ(result->format.bytesPerFrame(), 8);
  EXPECT_EQ(result->frames, 1024);
  EXPECT_EQ(result->pts, kStart);
  for (std::int64_t i : {0, 1, 511, 1023}) {
    EXPECT_FLOAT_EQ(sampleAt(*result, i, 0), float(i));
    EXPECT_FLOAT_EQ(sampleAt(*result, i, 1), float(i) + 0.1f);
  }

  // Planes that do not add up to the channel count's worth of samples.
  AudioChunk ragged = planar;
  auto bytes = *planar.data;
  bytes.resize(bytes.size() - 4);
  ragged.data = std::make_shared<const std::vector<std::uint8_t>>(bytes);
  EXPECT_FALSE(interleaved(ragged));
  AudioChunk empty = planar;
  empty.frames = 0;
  EXPECT_FALSE(interleaved(empty));
}

TEST(AudioChunkTest, MutedCopiesKeepFormatLengthAndTimingWithZeroBytes) {
  AudioChunk chunk = countingChunk(300, kStart);
  auto silent = muted(chunk);
  ASSERT_TRUE(silent);
  EXPECT_EQ(silent->format, chunk.format);
  EXPECT_EQ(silent->frames, 300);
  EXPECT_EQ(silent->pts, kStart);
  ASSERT_EQ(silent->byteSize(), chunk.byteSize());
  for (std::uint8_t b : *silent->data) ASSERT_EQ(b, 0);
  EXPECT_FLOAT_EQ(sampleAt(chunk, 299, 1), 299.1f);  // the source is untouched

  AudioChunk noData = chunk;
  noData.data.reset();
  EXPECT_FALSE(muted(noData));
  noData.data = std::make_shared<const std::vector<std::uint8_t>>();
  EXPECT_FALSE(muted(noData));
}

TEST(AudioChunkTest, RetimedCopiesStartAtTheNewTime) {
  AudioChunk chunk = countingChunk(480, kStart);
  auto moved = retimed(chunk, MediaTime::make(1, 100));
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->pts, MediaTime::make(480, 48000));
  EXPECT_EQ(moved->data, chunk.data);
  EXPECT_EQ(moved->sampleTime(480), MediaTime::make(960, 48000));

  EXPECT_FALSE(retimed(chunk, MediaTime::invalid()));
  EXPECT_FALSE(retimed(chunk, MediaTime::positiveInfinite()));
  AudioChunk untimed = chunk;
  untimed.pts = MediaTime::invalid();
  EXPECT_FALSE(retimed(untimed, MediaTime::zero()));
}

TEST(AudioChunkTest, SilencePrefixGivesTheLongestLeadingRunThatFits) {
  AudioChunk chunk = countingChunk(1024, kStart);  // 21.3 ms
  struct Case {
    const char* name;
    MediaTime fitting;
    std::optional<std::int64_t> frames;  // none: no result
  } cases[] = {
      {"10 ms", MediaTime::make(1, 100), 480},
      {"just under 481 samples", MediaTime::make(4809999, 480000000), 480},
      {"whole chunk", MediaTime::make(1024, 48000), 1024},
      {"longer than the chunk", MediaTime::make(1, 1), 1024},
      {"one sample", MediaTime::make(1, 48000), 1},
      {"less than one sample", MediaTime::make(1, 96000), std::nullopt},
      {"zero", MediaTime::zero(), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto prefix = silencePrefix(chunk, c.fitting);
    ASSERT_EQ(prefix.has_value(), c.frames.has_value());
    if (!prefix) continue;
    EXPECT_EQ(prefix->frames, *c.frames);
    EXPECT_EQ(prefix->pts, kStart);
    EXPECT_EQ(prefix->byteSize(), std::size_t(*c.frames) * 8);
    EXPECT_FLOAT_EQ(sampleAt(*prefix, *c.frames - 1, 1), float(*c.frames - 1) + 0.1f);
  }
  EXPECT_EQ(silencePrefix(chunk, MediaTime::make(1, 1))->data, chunk.data);  // fits whole: itself

  // Planar chunks are cut plane by plane.
  auto planarPrefix = silencePrefix(countingChunk(1024, kStart, 2, true), MediaTime::make(1, 100));
  ASSERT_TRUE(planarPrefix);
  EXPECT_EQ(planarPrefix->frames, 480);
  EXPECT_FLOAT_EQ(sampleAt(*planarPrefix, 479, 1), 479.1f);

  AudioChunk untimed = chunk;
  untimed.pts = MediaTime::invalid();
  EXPECT_FALSE(silencePrefix(untimed, MediaTime::make(1, 100)));
}

TEST(AudioChunkTest, SampleRangesNeedTheDataTheyClaim) {
  AudioChunk chunk = countingChunk(100, kStart);
  auto middle = copySampleRange(chunk, 10, 5);
  ASSERT_TRUE(middle);
  EXPECT_EQ(middle->pts, kStart + MediaTime::make(10, 48000));
  EXPECT_FLOAT_EQ(sampleAt(*middle, 0, 0), 10.0f);
  EXPECT_FLOAT_EQ(sampleAt(*middle, 4, 1), 14.1f);
  EXPECT_FALSE(copySampleRange(chunk, 96, 5));
  EXPECT_FALSE(copySampleRange(chunk, -1, 5));
  AudioChunk overstated = chunk;
  overstated.frames = 200;
  EXPECT_FALSE(copySampleRange(overstated, 150, 10));
}

TEST(PixelBufferPoolTest, HandsOutBlackBuffersAndReusesOnlyReleasedOnes) {
  PixelBufferPool pool(4, 2, 2);
  PixelBufferRef first = pool.take();
  ASSERT_EQ(first->width, 4);
  ASSERT_EQ(first->height, 2);
  ASSERT_EQ(first->stride, 16);
  ASSERT_EQ(first->bytes.size(), 32u);
  for (std::size_t i = 0; i < first->bytes.size(); ++i) ASSERT_EQ(first->bytes[i], i % 4 == 3 ? 255 : 0) << i;

  first->bytes[0] = 200;  // drawn on while held
  PixelBufferRef second = pool.take();
  EXPECT_NE(second.get(), first.get());
  PixelBuffer* reused = first.get();
  first.reset();
  PixelBufferRef third = pool.take();
  EXPECT_EQ(third.get(), reused);
  EXPECT_EQ(third->bytes[0], 0);  // black again

  // Past its capacity the pool still answers, with buffers it does not keep.
  PixelBufferRef extra = pool.take();
  EXPECT_NE(extra.get(), second.get());
  EXPECT_NE(extra.get(), third.get());

  // For painters that cover every pixel, a released buffer comes back as it was left.
  third->bytes[5] = 77;
  third.reset();
  PixelBufferRef uncleared = pool.takeUncleared();
  EXPECT_EQ(uncleared.get(), reused);
  EXPECT_EQ(uncleared->bytes[5], 77);

  // A bounded taker gets nothing while every kept buffer is held, and a kept one once released.
  EXPECT_EQ(pool.takeKeptUncleared(), nullptr);
  PixelBuffer* secondBuffer = second.get();
  second.reset();
  PixelBufferRef kept = pool.takeKeptUncleared();
  EXPECT_EQ(kept.get(), secondBuffer);
  EXPECT_EQ(pool.takeKeptUncleared(), nullptr);
}

}  // namespace
}  // namespace marvokel::daemon::media
