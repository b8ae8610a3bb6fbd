#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "app/video/music_retention/MusicRetention.h"
#include "app/video/project/ProjectPaths.h"
#include "app/windows/video_editor/model/StateFile.h"
#include "app/windows/video_editor/model/VideoEditorState.h"
#include "common/process/ChildProcess.h"
#include "support/TempTree.h"

namespace marvokel::music_retention {
namespace {

namespace fs = std::filesystem;

// A process id that no process has any more.
std::uint32_t dead_pid() {
  process::SpawnOptions options;
  options.argv = {"/bin/true"};
  auto child = process::ChildProcess::spawn(options);
  EXPECT_TRUE(child);
  const pid_t pid = child->pid();
  child->wait();
  return static_cast<std::uint32_t>(pid);
}

void write_text(const fs::path& path, std::string_view text) { std::ofstream(path, std::ios::binary) << text; }

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

struct Bundle {
  test::TempTree tree;
  fs::path dir = tree / "take.marvokel";
  fs::path music = dir / "music";
  fs::path sessions = dir / std::string(kSessionsFolder);
  fs::path retention = dir / std::string(kRetentionFolder);

  Bundle() { fs::create_directories(music); }

  void add_music(const std::string& name) { write_text(music / name, "ID3 music bytes " + name); }

  // Saves state.json referring to `names` as music clips.
  void save_state(const std::vector<std::string>& names) {
    model::VideoEditorState state;
    for (const std::string& name : names) {
      model::MusicTrack track;
      track.id = "music-" + name;
      track.file_name = name;
      state.music_tracks.push_back(track);
    }
    ASSERT_TRUE(model::save_state(dir, state, false));
  }
};

TEST(MusicRetention, RecordsAreReadStrictly) {
  EXPECT_EQ(read_session_record(R"({"pid":42,"other":1})"), 42u);
  EXPECT_FALSE(read_session_record(R"({"pid":42,"pid":43})"));
  EXPECT_FALSE(read_session_record(R"({"pid":42} x)"));
  EXPECT_FALSE(read_session_record(R"({"pid":-1})"));
  EXPECT_FALSE(read_session_record(R"({"pid":4294967296})"));
  EXPECT_FALSE(read_session_record(R"({})"));
  EXPECT_EQ(read_candidate(R"({"fileName":"a.mp3"})"), "a.mp3");
  EXPECT_FALSE(read_candidate(R"({"fileName":3})"));
  EXPECT_EQ(json_file_name("song.mp3").size(), 64u + 5u);
  // SHA-256 of the empty string.
  EXPECT_EQ(json_file_name(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855.json");
}

TEST(MusicRetention, PidLiveness) {
  EXPECT_TRUE(pid_alive(0));
  EXPECT_TRUE(pid_alive(static_cast<std::uint64_t>(::getpid())));
  EXPECT_FALSE(pid_alive(dead_pid()));
  EXPECT_FALSE(pid_alive(1ull << 40)) << "does not fit a process id";
}

TEST(MusicRetention, TwoSessionsKeepMusicUntilBothAreGone) {
  Bundle b;
  b.add_music("song.mp3");
  ASSERT_TRUE(record_retained_music(b.dir, "song.mp3"));
  b.save_state({});  // nothing refers to it any more

  auto first = register_session(b.dir);
  auto second = register_session(b.dir);
  ASSERT_TRUE(first) << first.error().message;
  ASSERT_TRUE(second) << second.error().message;
  EXPECT_NE(first->session_path, second->session_path);
  EXPECT_EQ(read_session_record(read_text(first->session_path)), static_cast<std::uint32_t>(::getpid()));

  collect_unreferenced_music(b.dir, first->session_path);
  EXPECT_TRUE(fs::exists(b.music / "song.mp3")) << "the other session is live";

  fs::remove(second->session_path);
  collect_unreferenced_music(b.dir, first->session_path);
  EXPECT_FALSE(fs::exists(b.music / "song.mp3"));
  EXPECT_FALSE(fs::exists(b.retention / json_file_name("song.mp3")));
  EXPECT_TRUE(fs::exists(first->session_path)) << "the own session stays";
  for (const auto& entry : fs::directory_iterator(b.sessions))
    EXPECT_FALSE(entry.path().filename().string().starts_with(".collecting")) << "claim removed";
}

TEST(MusicRetention, ReferencedAndHardLinkedMusicIsKept) {
  Bundle b;
  b.add_music("kept.mp3");
  b.add_music("alias-source.mp3");
  fs::create_hard_link(b.music / "alias-source.mp3", b.music / "alias.mp3");
  for (const char* name : {"kept.mp3", "alias-source.mp3"}) ASSERT_TRUE(record_retained_music(b.dir, name));
  b.save_state({"kept.mp3", "alias.mp3"});
  fs::create_directories(b.sessions);
  collect_unreferenced_music(b.dir, std::nullopt);
  EXPECT_TRUE(fs::exists(b.music / "kept.mp3"));
  EXPECT_TRUE(fs::exists(b.music / "alias-source.mp3")) << "the same file under another referenced name";
  EXPECT_TRUE(fs::exists(b.retention / json_file_name("kept.mp3"))) << "a referenced file keeps its marker";
}

TEST(MusicRetention, CrashLeftoversOfDeadProcessesAreCleanedUp) {
  Bundle b;
  b.add_music("old.mp3");
  ASSERT_TRUE(record_retained_music(b.dir, "old.mp3"));
  // A marker whose file is already gone (crash between the two removals).
  write_text(b.retention / json_file_name("gone.mp3"), R"({"fileName":"gone.mp3"})");
  b.save_state({});
  const std::uint32_t dead = dead_pid();
  fs::create_directories(b.sessions);
  write_text(b.sessions / ("session-" + std::to_string(dead) + "-1-0.json"), "{\"pid\":" + std::to_string(dead) + "}");
  write_text(b.sessions / (".collecting-" + std::to_string(dead) + "-1-1"), "");
  write_text(b.sessions / std::string(kClaimFile), "{\"pid\":" + std::to_string(dead) + "}");

  auto session = register_session(b.dir);
  ASSERT_TRUE(session) << "a dead process's claim does not block: " << session.error().message;
  EXPECT_FALSE(fs::exists(b.sessions / (".collecting-" + std::to_string(dead) + "-1-1")));
  collect_unreferenced_music(b.dir, session->session_path);
  EXPECT_FALSE(fs::exists(b.sessions / ("session-" + std::to_string(dead) + "-1-0.json"))) << "stale session swept";
  EXPECT_FALSE(fs::exists(b.music / "old.mp3"));
  EXPECT_FALSE(fs::exists(b.retention / json_file_name("gone.mp3")));
}

TEST(MusicRetention, LiveClaimBlocksRegistration) {
  Bundle b;
  fs::create_directories(b.sessions);
  write_text(b.sessions / (".collecting-" + std::to_string(::getpid()) + "-5-5"), "");
  auto session = register_session(b.dir);
  ASSERT_FALSE(session);
  EXPECT_EQ(session.error(), (Error{ErrorKind::WouldBlock, "recording music is being cleaned up"}));
  for (const auto& entry : fs::directory_iterator(b.sessions))
    EXPECT_FALSE(entry.path().filename().string().starts_with("session-")) << "nothing published";
}

TEST(MusicRetention, DoubtLeavesFilesInPlace) {
  struct Case {
    const char* what;
    std::function<void(Bundle&)> setup;
  };
  const Case cases[] = {
      {"a stranger file in the sessions folder", [](Bundle& b) { write_text(b.sessions / "notes.txt", "hi"); }},
      {"a live session of another process",
       [](Bundle& b) { write_text(b.sessions / "session-1-2-3.json", R"({"pid":1})"); }},
      {"state.json version 3",
       [](Bundle& b) {
         auto text = read_text(project::state_path(b.dir));
         text.replace(text.find("\"version\": 2"), 12, "\"version\": 3");
         write_text(project::state_path(b.dir), text);
       }},
      {"a music track from the camera",
       [](Bundle& b) {
         auto text = read_text(project::state_path(b.dir));
         text.replace(text.find("\"source\": \"music\""), 17, "\"source\": \"camera\"");
         write_text(project::state_path(b.dir), text);
       }},
      {"no state.json", [](Bundle& b) { fs::remove(project::state_path(b.dir)); }},
      {"a marker named with another digest",
       [](Bundle& b) {
         fs::rename(b.retention / json_file_name("song.mp3"), b.retention / json_file_name("other.mp3"));
       }},
  };
  for (const Case& c : cases) {
    Bundle b;
    b.add_music("song.mp3");
    b.add_music("kept.mp3");
    ASSERT_TRUE(record_retained_music(b.dir, "song.mp3"));
    b.save_state({"kept.mp3"});
    fs::create_directories(b.sessions);
    c.setup(b);
    collect_unreferenced_music(b.dir, std::nullopt);
    EXPECT_TRUE(fs::exists(b.music / "song.mp3")) << c.what;
  }
}

TEST(MusicRetention, SymbolicLinksAreNeverFollowed) {
  Bundle b;
  test::TempTree outside;
  write_text(outside / "precious.mp3", "elsewhere");
  // A music "file" that is a link to a file outside the bundle.
  fs::create_symlink(outside / "precious.mp3", b.music / "link.mp3");
  auto refused = record_retained_music(b.dir, "link.mp3");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "not a music file");

  // A marker planted for the link is skipped by the collection.
  fs::create_directories(b.retention);
  write_text(b.retention / json_file_name("link.mp3"), R"({"fileName":"link.mp3"})");
  b.save_state({});
  fs::create_directories(b.sessions);
  collect_unreferenced_music(b.dir, std::nullopt);
  EXPECT_TRUE(fs::exists(outside / "precious.mp3"));
  EXPECT_TRUE(fs::is_symlink(b.music / "link.mp3"));

  // A retention folder that is a link is not a folder.
  Bundle c;
  c.add_music("song.mp3");
  fs::create_directory_symlink(outside.root(), c.retention);
  auto invalid = record_retained_music(c.dir, "song.mp3");
  ASSERT_FALSE(invalid);
  EXPECT_EQ(invalid.error().message, "invalid retention folder");
  EXPECT_FALSE(fs::exists(outside / json_file_name("song.mp3")));

  // A sessions folder that is a link is refused.
  Bundle d;
  fs::create_directory_symlink(outside.root(), d.sessions);
  auto session = register_session(d.dir);
  ASSERT_FALSE(session);
  EXPECT_EQ(session.error().message, "invalid music session folder");
}

TEST(MusicRetention, RecordingAMarker) {
  Bundle b;
  b.add_music("song.mp3");
  const fs::path marker = b.retention / json_file_name("song.mp3");
  ASSERT_TRUE(record_retained_music(b.dir, "song.mp3"));
  EXPECT_EQ(read_text(marker), R"({"fileName":"song.mp3"})");
  ASSERT_TRUE(record_retained_music(b.dir, "song.mp3")) << "twice is fine";
  EXPECT_EQ(std::distance(fs::directory_iterator(b.retention), fs::directory_iterator{}), 1);

  write_text(marker, "garbage");
  ASSERT_TRUE(record_retained_music(b.dir, "song.mp3")) << "an unreadable marker is rewritten";
  EXPECT_EQ(read_text(marker), R"({"fileName":"song.mp3"})");

  write_text(marker, R"({"fileName":"other.mp3"})");
  auto collision = record_retained_music(b.dir, "song.mp3");
  ASSERT_FALSE(collision);
  EXPECT_EQ(collision.error(), (Error{ErrorKind::InvalidData, "music retention marker name collision"}));

  struct Case {
    fs::path project;
    std::string name;
    std::string message;
  };
  const Case refused[] = {{b.tree / "plain.mov", "song.mp3", "not a recording project"},
                          {b.dir, "../song.mp3", "invalid music path"},
                          {b.dir, "", "invalid music path"},
                          {b.dir, "missing.mp3", "not a music file"}};
  for (const Case& c : refused) {
    auto result = record_retained_music(c.project, c.name);
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error().message, c.message) << c.name;
  }
  EXPECT_TRUE(has_retained_music(b.dir));
}

TEST(MusicRetention, RegistrationNeedsAProjectFolder) {
  test::TempTree tree;
  auto missing = register_session(tree / "nothing.marvokel");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), (Error{ErrorKind::InvalidInput, "invalid recording project folder"}));
}

}  // namespace
}  // namespace marvokel::music_retention
