#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "app/history_store/HistoryFile.h"
#include "app/history_store/HistoryStore.h"
#include "app/history_store/ItemFiles.h"
#include "support/LoggedErrors.h"
#include "support/StderrCapture.h"
#include "support/TempTree.h"

namespace marvokel::history_store {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void put(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

HistoryItem shot(std::string id, const fs::path& path, std::int64_t timestamp = 1000) {
  HistoryItem item;
  item.id = std::move(id);
  item.timestamp = timestamp;
  item.original_path = path.string();
  return item;
}

HistoryItem video(std::string id, const fs::path& path, double duration = 3.5) {
  HistoryItem item = shot(std::move(id), path);
  item.kind = HistoryItemKind::Video;
  item.duration = duration;
  return item;
}

std::vector<std::string> ids(const std::vector<HistoryItem>& items) {
  std::vector<std::string> out;
  for (const auto& item : items) out.push_back(item.id);
  return out;
}

class HistoryStoreTest : public ::testing::Test {
 protected:
  fs::path config() const { return tree / "config"; }
  fs::path index() const { return history_file(config()); }
  std::vector<HistoryItem> stored() const {
    auto items = read_items(index());
    EXPECT_TRUE(items) << items.error();
    return items ? *items : std::vector<HistoryItem>{};
  }
  void store(const std::vector<HistoryItem>& items) const { ASSERT_TRUE(write_items(index(), items)); }
  // A real capture file at tree/<name>.
  fs::path capture(const std::string& name) const {
    put(tree / name, "pixels");
    return tree / name;
  }
  // Where these tests' captures are saved: the only folder a trim may delete in.
  std::vector<fs::path> folders() const { return {tree.root()}; }
  test::TempTree tree;
};

TEST_F(HistoryStoreTest, WritesTheIndexPrettyAndReadsItBack) {
  HistoryItem with_state = shot("a", "/pics/a.png", 1700000000000);
  with_state.editor_state = json::parse_strict(R"({"z":1,"a":[true]})").value();
  std::vector<HistoryItem> items = {with_state, video("b", "/rec/b.marvokel", 2.0)};
  store(items);
  EXPECT_EQ(slurp(index()), R"([
  {
    "id": "a",
    "timestamp": 1700000000000,
    "originalPath": "/pics/a.png",
    "type": "screenshot",
    "editorState": {
      "z": 1,
      "a": [
        true
      ]
    }
  },
  {
    "id": "b",
    "timestamp": 1000,
    "originalPath": "/rec/b.marvokel",
    "type": "video",
    "editorState": null,
    "duration": 2.0
  }
])");
  EXPECT_EQ(stored(), items);

  store({});
  EXPECT_EQ(slurp(index()), "[]");
  // A missing file is an empty history, not an error.
  fs::remove(index());
  EXPECT_TRUE(stored().empty());
}

TEST_F(HistoryStoreTest, OptionalKeysReadAsAbsentAndAreWrittenBackInTheirForm) {
  put(index(), R"([{"id":"x","timestamp":-5,"originalPath":"/p.png","extra":{"kept":false}}])");
  auto items = stored();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].kind, HistoryItemKind::Screenshot);
  EXPECT_EQ(items[0].timestamp, -5);
  EXPECT_FALSE(items[0].editor_state);
  EXPECT_FALSE(items[0].duration);
  store(items);
  EXPECT_THAT(slurp(index()), HasSubstr("\"editorState\": null"));
  EXPECT_THAT(slurp(index()), Not(HasSubstr("duration")));
  EXPECT_THAT(slurp(index()), Not(HasSubstr("extra")));
}

TEST_F(HistoryStoreTest, OneBadEntryMakesTheWholeIndexUnreadable) {
  const std::string good = R"({"id":"g","timestamp":1,"originalPath":"/g.png"})";
  const std::vector<std::string> bad = {
      "not json",
      R"({"id":"x"})",
      "[" + good + "] []",
      "[" + good + R"(, {"id":"a","id":"b","timestamp":1,"originalPath":"/p"}])",
      R"([{"timestamp":1,"originalPath":"/p"}])",
      R"([{"id":"x","originalPath":"/p"}])",
      R"([{"id":"x","timestamp":1.5,"originalPath":"/p"}])",
      R"([{"id":"x","timestamp":9223372036854775808,"originalPath":"/p"}])",
      R"([{"id":"x","timestamp":1,"originalPath":7}])",
      R"([{"id":"x","timestamp":1,"originalPath":"/p","type":"gif"}])",
      R"([{"id":"x","timestamp":1,"originalPath":"/p","type":null}])",
      R"([{"id":"x","timestamp":1,"originalPath":"/p","duration":"long"}])",
      "[" + good + ", 3]",
  };
  for (const auto& text : bad) {
    put(index(), text);
    EXPECT_FALSE(read_items(index())) << text;
  }
}

TEST_F(HistoryStoreTest, ALinkedIndexIsWrittenAtItsTarget) {
  fs::create_directories(config());
  put(tree / "elsewhere" / "real.json", "[]");
  fs::create_symlink(tree / "elsewhere" / "real.json", index());
  store({shot("a", "/a.png")});
  EXPECT_TRUE(fs::is_symlink(index()));
  EXPECT_THAT(slurp(tree / "elsewhere" / "real.json"), HasSubstr("\"id\": \"a\""));
}

TEST_F(HistoryStoreTest, AddingPastTheLimitDropsTheOldestAndDeletesItsFile) {
  store({shot("3", capture("3.png")), shot("2", capture("2.png")), shot("1", capture("1.png"))});
  auto report = add_item(config(), shot("4", capture("4.png")), 3, folders());
  EXPECT_EQ(report.kind, HistoryAddReport::Kind::Added);
  EXPECT_THAT(ids(stored()), ::testing::ElementsAre("4", "3", "2"));
  EXPECT_FALSE(fs::exists(tree / "1.png"));
  EXPECT_TRUE(fs::exists(tree / "2.png"));
  EXPECT_FALSE(report_prune_result(report, "screenshot"));
}

TEST_F(HistoryStoreTest, ALimitOfZeroKeepsOnlyTheNewCaptureAndWarns) {
  store({shot("old", capture("old.png"))});
  auto report = add_item(config(), shot("new", capture("new.png")), 0, folders());
  EXPECT_THAT(ids(stored()), ::testing::ElementsAre("new"));
  EXPECT_FALSE(fs::exists(tree / "old.png"));
  auto toast = report_prune_result(report, "screenshot");
  ASSERT_TRUE(toast);
  EXPECT_EQ(toast->first, "History update warning");
  EXPECT_EQ(toast->second, "The configured limit was zero, so the new capture was retained");
}

TEST_F(HistoryStoreTest, DroppedEntriesWhoseFilesAKeptEntryUsesAreForgottenNotDeleted) {
  fs::path bundle = tree / "rec.marvokel";
  put(bundle / "recording.mov", "movie");
  fs::path shared = capture("shared.png");
  struct Case {
    const char* name;
    HistoryItem kept;
    HistoryItem dropped;
    fs::path survivor;
  };
  const Case cases[] = {
      {"same path", shot("k", shared), shot("d", shared), shared},
      {"same path written differently", shot("k", shared), shot("d", tree / "." / "shared.png"), shared},
      {"file inside a kept bundle", video("k", bundle), shot("d", bundle / "recording.mov"), bundle / "recording.mov"},
      {"bundle holding a kept file", shot("k", bundle / "recording.mov"), video("d", bundle), bundle / "recording.mov"},
  };
  for (const Case& c : cases) {
    store({c.dropped});
    auto report = add_item(config(), c.kept, 1, folders());
    EXPECT_EQ(report.kind, HistoryAddReport::Kind::Added) << c.name;
    EXPECT_TRUE(report.retained_paths.empty()) << c.name;
    EXPECT_THAT(ids(stored()), ::testing::ElementsAre("k")) << c.name;
    EXPECT_TRUE(fs::exists(c.survivor)) << c.name;
  }
}

TEST_F(HistoryStoreTest, ADroppedEntryThatCannotBeDeletedComesBackAtTheEnd) {
  // A folder where a screenshot file is expected cannot be unlinked.
  fs::path stuck = tree / "stuck.png";
  put(stuck / "inside", "x");
  store({shot("2", capture("2.png")), shot("1", stuck)});
  test::StderrCapture err;
  auto report = add_item(config(), shot("3", capture("3.png")), 2, folders());
  EXPECT_EQ(report.kind, HistoryAddReport::Kind::Added);
  EXPECT_THAT(ids(stored()), ::testing::ElementsAre("3", "2", "1"));
  auto toast = report_prune_result(report, "screenshot");
  ASSERT_TRUE(toast);
  EXPECT_EQ(toast->first, "History update warning");
  EXPECT_EQ(toast->second,
            "1 older history item(s) could not be cleaned up and remain indexed: " + stuck.string());
}

TEST_F(HistoryStoreTest, AnUnreadableIndexIsNeverOverwrittenByAnAddAndItsToastSaysWhyInWords) {
  test::AllowLoggedErrors expected_errors;
  struct Case {
    const char* name;
    std::string damaged;
    std::string why;
  };
  const Case cases[] = {
      {"unknown type", R"([{"id":"x","timestamp":1,"originalPath":"/p","type":"gif"}])",
       "entry 0: field `type`: unknown variant `gif`, expected `screenshot` or `video`"},
      {"cut short", "[\n  {\"id\": \"x\", \"timestamp\": 1,",
       "invalid JSON at line 2, column 30: the text ends before the document is complete"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    put(index(), c.damaged);
    test::StderrCapture err;
    auto report = add_item(config(), shot("new", capture("new.png")), 10);
    EXPECT_EQ(report.kind, HistoryAddReport::Kind::LoadFailed);
    EXPECT_EQ(slurp(index()), c.damaged);
    EXPECT_THAT(err.text(), HasSubstr("[history] failed to load before adding item: "));
    auto toast = report_prune_result(report, "screenshot");
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->first, "History update failed");
    EXPECT_EQ(toast->second, "The screenshot was saved but could not be added to history: " + c.why);
  }
}

// A process id that no process has (above the kernel's largest).
constexpr int kGonePid = 2147483646;

std::vector<std::string> folder_names(const fs::path& folder) {
  std::vector<std::string> out;
  for (const auto& entry : fs::directory_iterator(folder)) out.push_back(entry.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// The index names every capture: private, also after an earlier version
// left it open to others.
TEST_F(HistoryStoreTest, AWriteReplacesTheIndexWholeAndPrivate) {
  store({shot("a", "/a.png")});
  EXPECT_EQ(fs::status(index()).permissions(), fs::perms::owner_read | fs::perms::owner_write);  // private
  fs::permissions(index(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                               fs::perms::others_read);
  const auto before = fs::hard_link_count(index());
  // A second name for the old index still holds the old bytes afterwards:
  // the new index is a new file renamed into place, never a rewrite.
  fs::create_hard_link(index(), tree / "old-index");
  store({shot("b", "/b.png"), shot("a", "/a.png")});
  EXPECT_EQ(ids(stored()), (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(ids(parse_items(slurp(tree / "old-index")).value()), (std::vector<std::string>{"a"}));
  EXPECT_EQ(fs::hard_link_count(index()), before);
  EXPECT_EQ(fs::status(index()).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(folder_names(config()), (std::vector<std::string>{"history.json"}));
}

TEST_F(HistoryStoreTest, CopiesLeftByUnfinishedWritesAreRestoredOrRemoved) {
  const std::string older = serialize_items({shot("a", "/a.png")});
  const std::string newer = serialize_items({shot("b", "/b.png"), shot("a", "/a.png")});
  const std::string leftover_temp = fmt::format(".history.json.{}.7.tmp", kGonePid);
  struct Case {
    const char* name;
    std::string main;               // history.json; "<none>" for no file
    std::vector<std::pair<std::string, std::string>> beside;  // name, bytes
    std::vector<std::string> read;  // ids read; empty: the read fails
    bool broken_kept;               // a history.json.corrupt-* holds the old main
  } cases[] = {
      {"empty index, copy of an in-place write", "", {{".marvokel-save-9-0", newer}}, {"b", "a"}, false},
      {"truncated index, whole temporary file", newer.substr(0, 20), {{leftover_temp, newer}}, {"b", "a"}, true},
      {"newest whole copy wins",
       "[{",
       {{".marvokel-save-9-1", older}, {leftover_temp, newer}},
       {"b", "a"},
       true},
      {"whole index: a leftover is not used", older, {{leftover_temp, newer}}, {"a"}, false},
      {"no whole copy: the read fails, nothing written", "[{", {{leftover_temp, newer.substr(0, 9)}}, {}, false},
      {"missing index stays missing", "<none>", {{leftover_temp, newer}}, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(config());
    fs::create_directories(config());
    if (c.main != "<none>") put(index(), c.main);
    int age = 0;
    for (const auto& [name, bytes] : c.beside) {
      put(config() / name, bytes);
      // Listed oldest first.
      fs::last_write_time(config() / name, fs::file_time_type::clock::now() - std::chrono::hours(10 - age++));
    }
    test::StderrCapture err;
    auto items = read_items(index());
    if (c.main == "<none>") {
      ASSERT_TRUE(items);
      EXPECT_TRUE(items->empty());
      EXPECT_FALSE(fs::exists(index()));
      continue;
    }
    if (c.read.empty()) {
      EXPECT_FALSE(items);
      EXPECT_EQ(slurp(index()), c.main);
      continue;
    }
    ASSERT_TRUE(items) << items.error();
    EXPECT_EQ(ids(*items), c.read);
    EXPECT_EQ(ids(parse_items(slurp(index())).value()), c.read);
    bool kept = false;
    for (const auto& name : folder_names(config())) {
      if (name.starts_with("history.json.corrupt-")) {
        kept = true;
        EXPECT_EQ(slurp(config() / name), c.main);
      }
    }
    EXPECT_EQ(kept, c.broken_kept);
    // Once a save has succeeded, no copy of the index is left beside it.
    store(*items);
    for (const auto& name : folder_names(config()))
      EXPECT_TRUE(name == "history.json" || name.starts_with("history.json.corrupt-")) << name;
  }
}

TEST_F(HistoryStoreTest, AnotherFilesPrivateCopyIsLeftAlone) {
  put(config() / ".marvokel-save-9-3", R"({"general": {}})");  // a settings copy, not an index
  store({shot("a", "/a.png")});
  EXPECT_TRUE(fs::exists(config() / ".marvokel-save-9-3"));
}

// The writer process is killed at a different moment each round; whatever
// it had reported as saved is in a history.json that parses.
TEST_F(HistoryStoreTest, KilledDuringRapidUpdatesTheIndexParsesAndKeepsEverySavedEntry) {
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    fs::remove_all(config());
    fs::create_directories(config());
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      ::close(out[0]);
      ::close(out[1]);
      ::execl(MARVOKEL_TEST_HISTORY_WRITER, MARVOKEL_TEST_HISTORY_WRITER, config().c_str(), "200", nullptr);
      ::_exit(127);
    }
    ::close(out[1]);
    // Kill after a varying number of completed saves, mid-way through the next.
    const int kill_after = 5 + round * 37;
    std::vector<std::string> saved;
    std::string pending;
    char buffer[4096];
    while (static_cast<int>(saved.size()) < kill_after) {
      const ssize_t n = ::read(out[0], buffer, sizeof buffer);
      if (n <= 0) break;
      pending.append(buffer, static_cast<std::size_t>(n));
      for (std::size_t nl; (nl = pending.find('\n')) != std::string::npos; pending.erase(0, nl + 1))
        saved.push_back(pending.substr(6, nl - 6));  // after "saved "
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Lines written before the kill count as saves too.
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) pending.append(buffer, static_cast<std::size_t>(n));
    for (std::size_t nl; (nl = pending.find('\n')) != std::string::npos; pending.erase(0, nl + 1))
      saved.push_back(pending.substr(6, nl - 6));
    ::close(out[0]);
    ASSERT_GE(static_cast<int>(saved.size()), std::min(kill_after, 200));

    auto items = parse_items(slurp(index()));  // the file itself, no restoring
    ASSERT_TRUE(items) << items.error();
    std::set<std::string> present;
    for (const auto& item : *items) present.insert(item.id);
    for (const auto& id : saved) EXPECT_TRUE(present.contains(id)) << id;
  }
}

TEST_F(HistoryStoreTest, TurnedOffHistoryAddsNothing) {
  config::HistoryConfig settings;
  settings.enabled = false;
  auto report = add_to_history(config(), shot("a", capture("a.png")), settings);
  EXPECT_EQ(report.kind, HistoryAddReport::Kind::NotAdded);
  EXPECT_FALSE(fs::exists(index()));
}

TEST_F(HistoryStoreTest, TheLimitIsTheSettingTruncatedWithNegativeAndNaNGivingZero) {
  const struct {
    double setting;
    std::uint64_t limit;
  } cases[] = {{50, 50}, {2.9, 2}, {1, 1},   {200, 200}, {0, 0},
               {-1, 0},  {-3, 0},  {0.5, 0}, {std::nan(""), 0}, {1e30, std::numeric_limits<std::uint64_t>::max()}};
  for (const auto& c : cases) EXPECT_EQ(limit_from_setting(c.setting), c.limit) << c.setting;
}

TEST_F(HistoryStoreTest, TheTrimDeletesOnlyFilesBelowTheCaptureFolders) {
  // The user's own files, indexed (a hand-edited history.json, or a folder
  // setting that changed since): dropped from the index, never deleted.
  const fs::path shots = tree / "shots";
  const fs::path own = tree / "documents" / "tax.pdf";
  put(own, "mine");
  const fs::path own_bundle = tree / "documents" / "talk.marvokel";
  put(own_bundle / "recording.mov", "movie");
  fs::create_directories(shots);
  const fs::path link = shots / "link.png";  // inside, but pointing out
  fs::create_symlink(own, link);
  put(shots / "old.png", "pixels");
  store({shot("link", link), video("bundle", own_bundle), shot("own", own), shot("old", shots / "old.png")});
  put(shots / "new.png", "pixels");

  auto report = add_item(config(), shot("new", shots / "new.png"), 1, {shots, tree / "missing" / ".." / "x"});
  EXPECT_EQ(report.kind, HistoryAddReport::Kind::Added);
  EXPECT_TRUE(report.retained_paths.empty());
  EXPECT_THAT(ids(stored()), ::testing::ElementsAre("new"));
  EXPECT_FALSE(fs::exists(shots / "old.png"));
  EXPECT_TRUE(fs::exists(own));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(fs::exists(own_bundle / "recording.mov"));

  // The capture folder itself is no capture of it; without folders nothing is deleted.
  put(shots / "kept.png", "pixels");
  store({shot("folder", shots), shot("kept", shots / "kept.png")});
  add_item(config(), shot("newest", shots / "new.png"), 1, {shots});
  EXPECT_TRUE(fs::is_directory(shots));
  put(shots / "kept.png", "pixels");
  store({shot("kept", shots / "kept.png")});
  add_item(config(), shot("newest", shots / "new.png"), 1);
  EXPECT_TRUE(fs::exists(shots / "kept.png"));
}

TEST_F(HistoryStoreTest, DeletingAnEntrysFilesFollowsItsKind) {
  struct Case {
    const char* name;
    std::vector<std::string> files;  // relative to the tree
    std::string original;
    HistoryItemKind kind;
    std::vector<std::string> gone;
    std::vector<std::string> kept;
  };
  const Case cases[] = {
      {"screenshot", {"s/a.png", "s/b.png"}, "s/a.png", HistoryItemKind::Screenshot, {"s/a.png"}, {"s/b.png"}},
      {"bundle", {"r/x.marvokel/recording.mov", "r/x.marvokel/cursor.json", "r/other.mov"}, "r/x.marvokel",
       HistoryItemKind::Video, {"r/x.marvokel"}, {"r/other.mov"}},
      {"file inside a bundle", {"q/y.marvokel/recording.mov", "q/y.marvokel/mic.m4a"}, "q/y.marvokel/recording.mov",
       HistoryItemKind::Video, {"q/y.marvokel"}, {}},
      {"plain video and side files",
       {"v/clip.mov", "v/clip.system.m4a", "v/clip.mic.m4a", "v/clip.cursor.json", "v/clip.camera.mov",
        "v/clip.camera.json", "v/clip.keys.json", "v/clip.state.json", "v/clip.subtitle.json", "v/clip2.mov"},
       "v/clip.mov", HistoryItemKind::Video,
       {"v/clip.mov", "v/clip.system.m4a", "v/clip.mic.m4a", "v/clip.cursor.json", "v/clip.camera.mov",
        "v/clip.camera.json", "v/clip.keys.json", "v/clip.state.json", "v/clip.subtitle.json"},
       {"v/clip2.mov"}},
  };
  for (const Case& c : cases) {
    for (const auto& f : c.files) put(tree / f, "x");
    const fs::path original = tree / c.original;
    put(plain_thumbnail_path(config(), original.string()), "jpg");
    put(srgb_thumbnail_path(config(), original.string()), "jpg");
    ASSERT_TRUE(delete_item_files(config(), original, c.kind)) << c.name;
    for (const auto& f : c.gone) EXPECT_FALSE(fs::exists(tree / f)) << c.name << ": " << f;
    for (const auto& f : c.kept) EXPECT_TRUE(fs::exists(tree / f)) << c.name << ": " << f;
    EXPECT_FALSE(fs::exists(plain_thumbnail_path(config(), original.string()))) << c.name;
    EXPECT_FALSE(fs::exists(srgb_thumbnail_path(config(), original.string()))) << c.name;
  }
  // Thumbnails are named by the MD5 of the path text.
  EXPECT_EQ(plain_thumbnail_path(config(), "message digest").filename(), "f96b697d7cb7938d525a2f31aaf161d0.jpg");
  EXPECT_EQ(srgb_thumbnail_path(config(), "message digest").filename(), "f96b697d7cb7938d525a2f31aaf161d0.srgb.jpg");
}

TEST_F(HistoryStoreTest, RemovingOneEntryReportsEachOutcome) {
  test::AllowLoggedErrors expected_errors;
  fs::path stuck = tree / "stuck.png";
  put(stuck / "inside", "x");
  store({shot("a", capture("a.png")), shot("b", stuck), shot("c", capture("c.png"))});
  test::StderrCapture err;

  EXPECT_EQ(remove_item(config(), "a").kind, HistoryDeleteOutcome::Kind::Removed);
  EXPECT_FALSE(fs::exists(tree / "a.png"));
  EXPECT_EQ(remove_item(config(), "missing").kind, HistoryDeleteOutcome::Kind::NotFound);
  EXPECT_EQ(remove_item(config(), "b").kind, HistoryDeleteOutcome::Kind::CleanupFailed);
  EXPECT_THAT(ids(stored()), ::testing::ElementsAre("b", "c"));

  // By path: the indexed entry goes; a path nobody indexes still loses its files.
  EXPECT_EQ(remove_path(config(), tree / "c.png", HistoryItemKind::Screenshot).kind,
            HistoryDeleteOutcome::Kind::Removed);
  EXPECT_THAT(ids(stored()), ::testing::ElementsAre("b"));
  fs::path loose = capture("loose.png");
  put(srgb_thumbnail_path(config(), loose.string()), "jpg");
  EXPECT_EQ(remove_path(config(), loose, HistoryItemKind::Screenshot).kind, HistoryDeleteOutcome::Kind::Removed);
  EXPECT_FALSE(fs::exists(loose));
  EXPECT_FALSE(fs::exists(srgb_thumbnail_path(config(), loose.string())));

  put(index(), "{");
  EXPECT_EQ(remove_item(config(), "b").kind, HistoryDeleteOutcome::Kind::LoadFailed);
  EXPECT_EQ(slurp(index()), "{");
  EXPECT_THAT(err.text(), HasSubstr("[history] failed to load before deleting item: "));
}

TEST_F(HistoryStoreTest, ClearingKeepsExactlyTheUndeletableEntries) {
  fs::path stuck = tree / "stuck.png";
  put(stuck / "inside", "x");
  store({shot("a", capture("a.png")), shot("b", stuck), video("c", tree / "gone.marvokel")});
  auto outcome = clear_all(config());
  ASSERT_TRUE(outcome);
  EXPECT_TRUE(outcome->written);
  EXPECT_EQ(outcome->retained_count, 1u);
  EXPECT_THAT(ids(outcome->retained), ::testing::ElementsAre("b"));
  EXPECT_THAT(ids(stored()), ::testing::ElementsAre("b"));
  EXPECT_FALSE(fs::exists(tree / "a.png"));

  put(index(), "nope");
  EXPECT_FALSE(clear_all(config()));
}

TEST(PruneReport, TextsByOutcome) {
  using Kind = HistoryAddReport::Kind;
  struct Case {
    HistoryAddReport report;
    std::string noun;
    std::optional<std::pair<std::string, std::string>> toast;
  };
  const Case cases[] = {
      {{Kind::NotAdded, {}, {}, true, {}}, "screenshot", std::nullopt},
      {{Kind::Added, {}, {}, false, {}}, "screenshot", std::nullopt},
      {{Kind::Added, {"/a.png", "/b.png"}, {"/c/.marvokel-save-1-0"}, true, {}},
       "screenshot",
       std::pair{std::string("History update warning"),
                 std::string("The configured limit was zero, so the new capture was retained. 2 older history item(s) "
                             "could not be cleaned up and remain indexed: /a.png, /b.png. A history recovery copy "
                             "remains at /c/.marvokel-save-1-0")}},
      {{Kind::SaveFailed, {}, {}, false, "disk full"},
       "recording",
       std::pair{std::string("History update failed"),
                 std::string("The recording was saved but could not be added to history: disk full")}},
      {{Kind::RestoreFailed, {"/a.mov"}, {"/r1", "/r2"}, true, "no space"},
       "recording",
       std::pair{std::string("History update failed"),
                 std::string("The configured limit was zero, so the new capture was retained. The recording was "
                             "saved, but cleanup failed for 1 older item(s); their assets may be partially removed "
                             "and their history entries could not be restored: /a.mov. no space. A history recovery "
                             "copy remains at /r1. A history recovery copy remains at /r2")}},
  };
  for (const Case& c : cases) EXPECT_EQ(report_prune_result(c.report, c.noun), c.toast) << c.report.error;
}

}  // namespace
}  // namespace marvokel::history_store
