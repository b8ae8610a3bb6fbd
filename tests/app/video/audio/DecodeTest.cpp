#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "app/video/audio/AudioTrack.h"
#include "app/video/audio/AudioFixtures.h"
#include "support/TempTree.h"

namespace marvokel::audio {
namespace {

int peak(const PcmBuffer& samples, std::size_t channel) {
  int best = 0;
  for (std::size_t i = channel; i < samples.size(); i += 2) best = std::max(best, std::abs(int(samples[i])));
  return best;
}

TEST(DecodePcm, ToneBecomes48kStereoAtItsLevel) {
  test::TempTree tree;
  // Mono 44.1 kHz at half scale: resampled and duplicated into both channels.
  const auto wav = tree / "tone.wav";
  test::make_media(wav, "sine=frequency=440:sample_rate=44100:duration=1", "-af volume=0.5 -c:a pcm_s16le");
  auto pcm = decode_pcm(wav);
  ASSERT_TRUE(pcm);
  EXPECT_EQ(pcm->size() % 2, 0u);
  EXPECT_NEAR(double(pcm->size()), 96000.0, 2 * 200.0);
  // sine at full scale is 1/8 by default in lavfi (-18 dBFS); halved again.
  const int expected = int(32767 * 0.125 * 0.5);
  EXPECT_NEAR(peak(*pcm, 0), expected, expected * 0.05);
  EXPECT_NEAR(peak(*pcm, 1), expected, expected * 0.05);
}

TEST(DecodePcm, KeepsChannelsApart) {
  test::TempTree tree;
  const auto m4a = tree / "left-only.m4a";
  test::make_media(m4a, "sine=frequency=300:sample_rate=48000:duration=0.5",
                   "-af \"pan=stereo|c0=c0|c1=0*c0\" -c:a aac");
  auto pcm = decode_pcm(m4a);
  ASSERT_TRUE(pcm);
  EXPECT_GT(peak(*pcm, 0), 2000);
  EXPECT_LT(peak(*pcm, 1), 50);
}

TEST(DecodePcm, FailuresGiveNothing) {
  test::TempTree tree;
  const auto silent_movie = tree / "video-only.mp4";
  test::make_media(silent_movie, "testsrc=size=64x64:rate=10:duration=0.5", "-c:v libx264 -pix_fmt yuv420p");
  std::ofstream(tree / "garbage.mp3") << "not audio at all";
  std::filesystem::create_directory(tree / "folder.wav");

  EXPECT_FALSE(decode_pcm(silent_movie)) << "no audio stream";
  EXPECT_FALSE(decode_pcm(tree / "garbage.mp3")) << "FFmpeg cannot read it";
  EXPECT_FALSE(decode_pcm(tree / "missing.wav"));
  EXPECT_FALSE(decode_pcm(tree / "folder.wav"));
}

TEST(DecodePcm, FollowsASymbolicLinkToAFile) {
  test::TempTree tree;
  const auto wav = tree / "tone.wav";
  test::make_media(wav, "sine=frequency=440:sample_rate=48000:duration=0.2", "-c:a pcm_s16le");
  std::filesystem::create_symlink(wav, tree / "link.wav");
  auto direct = decode_pcm(wav);
  auto linked = decode_pcm(tree / "link.wav");
  ASSERT_TRUE(direct);
  ASSERT_TRUE(linked);
  EXPECT_EQ(*direct, *linked);
}

}  // namespace
}  // namespace marvokel::audio
