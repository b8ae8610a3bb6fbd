#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "app/video/audio/AudioTrack.h"
#include "support/MediaFixtures.h"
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
  // Stereo 44.1 kHz at a quarter of full scale: resampled, level kept.
  const auto wav = tree / "tone.wav";
  ASSERT_TRUE(test::make_movie(wav, "aevalsrc=0.25*sin(2*PI*440*t)|0.25*sin(2*PI*440*t):s=44100:d=1", "-c:a pcm_s16le"));
  auto pcm = decode_pcm(wav);
  ASSERT_TRUE(pcm);
  EXPECT_EQ(pcm->size() % 2, 0u);
  EXPECT_NEAR(double(pcm->size()), 96000.0, 2 * 200.0);
  const int expected = int(32767 * 0.25);
  EXPECT_NEAR(peak(*pcm, 0), expected, expected * 0.05);
  EXPECT_NEAR(peak(*pcm, 1), expected, expected * 0.05);
}

TEST(DecodePcm, KeepsChannelsApart) {
  test::TempTree tree;
  const auto m4a = tree / "left-only.m4a";
  ASSERT_TRUE(test::make_movie(m4a, "sine=frequency=300:sample_rate=48000:duration=0.5",
                               "-af \"pan=stereo|c0=c0|c1=0*c0\" -c:a aac"));
  auto pcm = decode_pcm(m4a);
  ASSERT_TRUE(pcm);
  EXPECT_GT(peak(*pcm, 0), 2000);
  EXPECT_LT(peak(*pcm, 1), 50);
}

TEST(DecodePcm, FailuresGiveNothing) {
  test::TempTree tree;
  const auto silent_movie = tree / "video-only.mp4";
  ASSERT_TRUE(test::make_movie(silent_movie, "testsrc=size=64x64:rate=10:duration=0.5", "-c:v libx264 -pix_fmt yuv420p"));
  std::ofstream(tree / "garbage.mp3") << "not audio at all";
  std::filesystem::create_directory(tree / "folder.wav");

  EXPECT_FALSE(decode_pcm(silent_movie)) << "no audio stream";
  EXPECT_FALSE(decode_pcm(tree / "garbage.mp3")) << "FFmpeg cannot read it";
  EXPECT_FALSE(decode_pcm(tree / "missing.wav"));
  EXPECT_FALSE(decode_pcm(tree / "folder.wav"));
}

// Where the sound first passes a quarter of its peak, in seconds.
double onset(const PcmBuffer& samples) {
  for (std::size_t i = 0; i < samples.size(); ++i)
    if (std::abs(int(samples[i])) > 32767 / 16) return double(i / 2) / kSampleRate;
  return -1;
}

// A movie's sound is placed on its picture's time line, which starts with
// its first frame: silence first when the sound starts later, cut when it
// starts earlier. A sound file starts at its first sample, as the sound files
// of a recording, which start with its movie, always did.
TEST(DecodePcm, PlacesAMoviesSoundOnItsPicture) {
  test::TempTree tree;
  // A beep from 0.6 s to 0.7 s of the sound.
  const std::string beep =
      "-f lavfi -i " + test::shell_quote("aevalsrc=if(between(t\\,0.6\\,0.7)\\,0.25*sin(2*PI*1000*t)\\,0):s=48000:d=2");
  const std::string picture = "-f lavfi -i testsrc=s=64x48:r=30:d=2";
  struct Case {
    const char* name;
    std::string inputs;
    const char* codecs;
    double beep_at;  // on the decoded sound
    double within = 0.002;  // a millisecond and the codec's edge
  } cases[] = {
      {"late.mp4", picture + " -itsoffset 0.5 " + beep, "-c:v libx264 -pix_fmt yuv420p -c:a aac", 1.1},
      // MP4 shows a picture that starts late from the file's start, its first
      // frame held: the sound is not early there.
      {"early.mp4", "-itsoffset 0.5 " + picture + " " + beep, "-c:v libx264 -pix_fmt yuv420p -c:a aac", 0.6},
      // Opus starts its stamps before the samples it skips (6.5 ms).
      {"late.mkv", picture + " -itsoffset 0.5 " + beep, "-c:v libx264 -pix_fmt yuv420p -c:a libopus", 1.1, 0.008},
      {"early.webm", "-itsoffset 0.5 " + picture + " " + beep, "-c:v libvpx-vp9 -deadline realtime -c:a libopus", 0.1,
       0.008},
      {"together.mov", picture + " " + beep, "-c:v libx264 -pix_fmt yuv420p -c:a aac", 0.6},
      // A sound file starts at its first sample; that the muxer keeps AAC's
      // priming (21 ms) when the sound starts late, FFmpeg's own decode shows.
      {"late-sound-only.m4a", "-itsoffset 0.5 " + beep, "-c:a aac", 0.6, 0.023},
  };
  for (const Case& c : cases) {
    const auto file = tree / c.name;
    ASSERT_TRUE(test::make_media(file, c.inputs + " " + c.codecs)) << c.name;
    auto pcm = decode_pcm(file);
    ASSERT_TRUE(pcm) << c.name;
    EXPECT_NEAR(onset(*pcm), c.beep_at, c.within) << c.name;
  }
}

TEST(DecodePcm, FollowsASymbolicLinkToAFile) {
  test::TempTree tree;
  const auto wav = tree / "tone.wav";
  ASSERT_TRUE(test::make_movie(wav, "sine=frequency=440:sample_rate=48000:duration=0.2", "-c:a pcm_s16le"));
  std::filesystem::create_symlink(wav, tree / "link.wav");
  auto direct = decode_pcm(wav);
  auto linked = decode_pcm(tree / "link.wav");
  ASSERT_TRUE(direct);
  ASSERT_TRUE(linked);
  EXPECT_EQ(*direct, *linked);
}

}  // namespace
}  // namespace marvokel::audio
