#include <gtest/gtest.h>

#include <fstream>

#include "app/video/music_retention/MusicRetention.h"
#include "app/windows/video_editor/audio/AddMusic.h"
#include "support/TempTree.h"

namespace marvokel::video_editor {
namespace {

namespace fs = std::filesystem;

// Two seconds of audio for any file.
const MusicDecoder two_seconds = [](const fs::path&) { return std::optional(audio::PcmBuffer(192000, 1)); };

struct Bundle {
  test::TempTree tree;
  fs::path bundle = tree / "take.marvokel";
  fs::path music = bundle / "music";
  Bundle() { fs::create_directories(bundle); }
  fs::path pick(const std::string& name, const std::string& bytes = "audio bytes") {
    fs::create_directories(tree / "picked");
    std::ofstream(tree / "picked" / name, std::ios::binary) << bytes;
    return tree / "picked" / name;
  }
};

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(AddMusic, CopiesIntoTheMusicFolderAndBuildsTheClip) {
  Bundle s;
  auto imported = import_music_file(s.bundle, s.pick("My Song.mp3", "ID3-bytes"), 4.5, {}, two_seconds);
  ASSERT_TRUE(imported) << imported.error();
  EXPECT_EQ(imported->stored_path, s.music / "My Song.mp3");
  EXPECT_EQ(read_text(s.music / "My Song.mp3"), "ID3-bytes");
  const model::MusicTrack& clip = imported->clip;
  EXPECT_EQ(clip.id, "music-my-song-mp3");
  EXPECT_EQ(clip.group_id, "music-my-song-mp3");
  EXPECT_EQ(clip.name, "My Song");
  EXPECT_EQ(clip.source, "music");
  EXPECT_EQ(clip.file_name, "My Song.mp3");
  EXPECT_EQ(clip.volume, 0.8);
  EXPECT_EQ(clip.start_time, 4.5);
  EXPECT_EQ(clip.end_time, 6.5);
  EXPECT_EQ(clip.original_duration, 2);
  // Recorded for retention.
  EXPECT_TRUE(fs::exists(s.bundle / std::string(music_retention::kRetentionFolder) /
                         music_retention::json_file_name("My Song.mp3")));
}

TEST(AddMusic, SecondImportOfTheSameNameGetsANewName) {
  Bundle s;
  std::vector<model::MusicTrack> clips;
  for (int i = 0; i < 2; ++i) {
    auto imported = import_music_file(s.bundle, s.pick("song.mp3"), 0, clips, two_seconds);
    ASSERT_TRUE(imported) << imported.error();
    clips.push_back(imported->clip);
  }
  EXPECT_EQ(clips[0].file_name, "song.mp3");
  EXPECT_EQ(clips[1].file_name, "song (2).mp3");
  EXPECT_EQ(clips[0].id, "music-song-mp3");
  EXPECT_EQ(clips[1].id, "music-song--2--mp3");

  auto take = import_music_file(s.bundle, s.pick("take"), 0, clips, two_seconds);
  auto take2 = import_music_file(s.bundle, s.pick("take"), 0, clips, two_seconds);
  ASSERT_TRUE(take && take2);
  EXPECT_EQ(take->clip.file_name, "take");
  EXPECT_EQ(take->clip.name, "take");
  EXPECT_EQ(take2->clip.file_name, "take (2)");
}

TEST(AddMusic, IdsStayUniqueAgainstIdsAndGroups) {
  Bundle s;
  auto first = import_music_file(s.bundle, s.pick("a b.mp3"), 0, {}, two_seconds);
  ASSERT_TRUE(first);
  std::vector<model::MusicTrack> clips{first->clip};
  auto second = import_music_file(s.bundle, s.pick("a-b.mp3"), 0, clips, two_seconds);
  ASSERT_TRUE(second);
  EXPECT_EQ(first->clip.id, "music-a-b-mp3");
  EXPECT_EQ(second->clip.id, "music-a-b-mp3-1");
  EXPECT_EQ(second->clip.group_id, "music-a-b-mp3");

  model::MusicTrack grouped;
  grouped.id = "cut-piece";
  grouped.group_id = "music-x";
  EXPECT_EQ(unique_music_id("music-x", std::vector{grouped}), "music-x-1");
  EXPECT_EQ(music_slug("Ünï Cödé.MP3"), "-n--c-d--mp3");
}

TEST(AddMusic, AMarkedNameIsSkippedUntilCollected) {
  Bundle s;
  fs::create_directories(s.music);
  const fs::path retention = s.bundle / std::string(music_retention::kRetentionFolder);
  fs::create_directories(retention);
  std::ofstream(retention / music_retention::json_file_name("song.mp3")) << R"({"fileName":"song.mp3"})";
  auto imported = import_music_file(s.bundle, s.pick("song.mp3"), 0, {}, two_seconds);
  ASSERT_TRUE(imported);
  EXPECT_EQ(imported->clip.file_name, "song (2).mp3") << "a marker without its file still holds the name";
}

TEST(AddMusic, FailuresLeaveNothingBehind) {
  Bundle s;
  const MusicDecoder undecodable = [](const fs::path&) { return std::optional<audio::PcmBuffer>(); };
  const MusicDecoder one_sample = [](const fs::path&) { return std::optional(audio::PcmBuffer(1, 0)); };
  auto bad = import_music_file(s.bundle, s.pick("noise.mp3"), 0, {}, undecodable);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "Could not determine audio duration");
  EXPECT_FALSE(fs::exists(s.music / "noise.mp3")) << "the copy is removed again";
  auto empty = import_music_file(s.bundle, s.pick("empty.mp3"), 0, {}, one_sample);
  ASSERT_FALSE(empty);
  EXPECT_FALSE(fs::exists(s.music / "empty.mp3"));

  auto plain = import_music_file(s.tree / "clip.mov", s.pick("a.mp3"), 0, {}, two_seconds);
  ASSERT_FALSE(plain);
  EXPECT_EQ(plain.error(), "this recording has no project folder");

  auto missing = import_music_file(s.bundle, s.tree / "nope.mp3", 0, {}, two_seconds);
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().starts_with("could not open the file: ")) << missing.error();

  Bundle linked;
  test::TempTree elsewhere;
  fs::create_directory_symlink(elsewhere.root(), linked.music);
  auto refused = import_music_file(linked.bundle, linked.pick("a.mp3"), 0, {}, two_seconds);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "the music folder is not a directory");
  EXPECT_TRUE(fs::is_empty(elsewhere.root()));
}

}  // namespace
}  // namespace marvokel::video_editor
