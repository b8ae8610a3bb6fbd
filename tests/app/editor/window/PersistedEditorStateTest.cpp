#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "EditorWindowFixture.h"
#include "app/editor/window/PersistScheduler.h"
#include "app/editor/window/PersistedEditorState.h"
#include "app/history_store/HistoryFile.h"
#include <fstream>
#include "support/LoggedErrors.h"
#include "support/QtApp.h"
#include "support/QtWait.h"
#include "support/TempTree.h"

namespace marvokel::editor {
namespace {

using fixture::write_text;

namespace fs = std::filesystem;
using history_store::HistoryItem;

json::Json parse(std::string_view text) { return *json::parse_strict(text); }

Annotation rect(std::string id, double x) {
  return Annotation(Annotation::Rectangle{std::move(id), x, 10, 40, 30, "#FF3B30", 3, std::nullopt});
}

// A history with entries for a.png and b.png in a private config folder.
struct History {
  test::TempTree tree;
  std::shared_ptr<EditorPersistence> persistence = std::make_shared<EditorPersistence>();
  std::string a = (tree / "a.png").string();
  std::string b = (tree / "b.png").string();

  History() {
    persistence->config_dir = tree.root();
    std::vector<HistoryItem> items = {{"1", 1, a, history_store::HistoryItemKind::Screenshot, std::nullopt, std::nullopt},
                                      {"2", 2, b, history_store::HistoryItemKind::Screenshot, std::nullopt, std::nullopt}};
    EXPECT_TRUE(history_store::write_items(file(), items));
  }
  fs::path file() const { return history_store::history_file(tree.root()); }
  std::vector<HistoryItem> items() const { return *history_store::read_items(file()); }
  fs::file_time_type written() const { return fs::last_write_time(file()); }
  bool save(const std::string& path, const DocumentSnapshot& snapshot) {
    const auto generation = persistence->generation.fetch_add(1) + 1;
    return PersistedEditorState::save_to_history(*persistence, path, snapshot, generation);
  }
};

DocumentSnapshot sample_document() {
  DocumentSnapshot doc;
  doc.annotations = {rect("ann-1", 5), rect("ann-2", 50)};
  doc.wallpaper.padding = 24;
  doc.wallpaper.gradient = config::GradientOption{"ocean", {"#0ea5e9", "#2563eb"}, 135};
  doc.layers = {ImageLayer{"layer-1-3", "data:image/png;base64,AAAA", 120, 80, AttachEdge::Right}};
  return doc;
}

TEST(PersistedEditorState, RoundTripsThroughTheHistoryEntry) {
  History h;
  const DocumentSnapshot doc = sample_document();
  ASSERT_TRUE(h.save(h.b, doc));

  const auto items = h.items();
  EXPECT_FALSE(items[0].editor_state);  // only the entry of the path changes
  ASSERT_TRUE(items[1].editor_state);
  const json::Json& stored = *items[1].editor_state;
  std::vector<std::string> keys;
  for (auto it = stored.begin(); it != stored.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"annotations", "wallpaper", "layers"}));
  EXPECT_TRUE(stored["wallpaper"]["backgroundImage"].is_null());
  EXPECT_EQ(stored["wallpaper"].begin().key(), "gradient");
  EXPECT_EQ(stored["layers"][0]["edge"], "right");

  const PersistedEditorState loaded = PersistedEditorState::load(h.tree.root(), h.b);
  EXPECT_EQ(loaded.annotations, doc.annotations);
  EXPECT_EQ(loaded.wallpaper, doc.wallpaper);
  EXPECT_EQ(loaded.layers, doc.layers);
  EXPECT_EQ(PersistedEditorState::load(h.tree.root(), h.a), PersistedEditorState{});
}

TEST(PersistedEditorState, SkipsStaleUnchangedAndUnknownWrites) {
  test::AllowLoggedErrors expected_errors;
  History h;
  const DocumentSnapshot doc = sample_document();
  // An older generation finds a newer request and writes nothing.
  const auto older = h.persistence->generation.fetch_add(1) + 1;
  h.persistence->generation.fetch_add(1);
  const auto before = h.items();
  EXPECT_TRUE(PersistedEditorState::save_to_history(*h.persistence, h.a, doc, older));
  EXPECT_EQ(h.items(), before);

  ASSERT_TRUE(h.save(h.a, doc));
  const auto first = h.written();
  fs::last_write_time(h.file(), first - std::chrono::hours(1));
  const auto aged = h.written();
  EXPECT_TRUE(h.save(h.a, doc));  // the same document again: the file is left alone
  EXPECT_EQ(h.written(), aged);

  // No entry for the path: nothing written, and false so the editor retries.
  fs::last_write_time(h.file(), aged);
  DocumentSnapshot other = doc;
  other.annotations.pop_back();
  EXPECT_FALSE(h.save((h.tree / "missing.png").string(), other));
  EXPECT_EQ(h.written(), aged);

  // An unreadable history is a failure too.
  ASSERT_TRUE(write_text(h.file(), "{not json"));
  EXPECT_FALSE(h.save(h.a, other));
}

TEST(PersistedEditorState, EmbedsBackgroundImagesByExtension) {
  test::TempTree tree;
  ASSERT_TRUE(write_text(tree / "bg.JPEG", "abc"));
  ASSERT_TRUE(write_text(tree / "plain", "abc"));
  struct Case {
    std::string value;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {(tree / "bg.JPEG").string(), "data:image/jpeg;base64,YWJj"},
      {(tree / "plain").string(), "data:image/png;base64,YWJj"},
      {"data:image/gif;base64,R0lG", "data:image/gif;base64,R0lG"},
      {(tree / "gone.png").string(), (tree / "gone.png").string()},
  };
  for (const auto& c : cases) EXPECT_EQ(embed_background_image(c.value), c.expected) << c.value;
}

TEST(PersistedEditorState, ReadingFallsBackAsAWhole) {
  struct Case {
    const char* name;
    const char* json;
    std::size_t annotations;
    std::size_t layers;
    bool fails;
  };
  const std::vector<Case> cases = {
      {"only annotations", R"({"annotations":[{"type":"number","id":"n","x":1,"y":2,"value":1,"displayValue":"1","fill":"#000","size":"small"}]})", 1, 0, false},
      {"array of three", R"([[],{"padding":3},[{"id":"l","imageUrl":"x","naturalWidth":1,"naturalHeight":2,"edge":"top"}]])", 0, 1, false},
      {"edge as a one-key object", R"({"layers":[{"id":"l","imageUrl":"x","naturalWidth":1,"naturalHeight":2,"edge":{"left":null}}]})", 0, 1, false},
      {"edge object with two keys", R"({"layers":[{"id":"l","imageUrl":"x","naturalWidth":1,"naturalHeight":2,"edge":{"left":null,"top":null}}]})", 0, 0, true},
      {"an invalid annotation", R"({"annotations":[{"type":"pen","id":"p","stroke":"#000","strokeWidth":2}]})", 0, 0, true},
      {"layer missing a key", R"({"layers":[{"id":"l","imageUrl":"x","naturalWidth":1,"edge":"top"}]})", 0, 0, true},
      {"array of two", R"([[],{}])", 0, 0, true},
      {"neither object nor array", R"("state")", 0, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto state = PersistedEditorState::from_json(parse(c.json));
    EXPECT_EQ(!state, c.fails) << (state ? "" : state.error());
    if (!state) continue;
    EXPECT_EQ(state->annotations.size(), c.annotations);
    EXPECT_EQ(state->layers.size(), c.layers);
  }
  EXPECT_EQ(*deserialize_attach_edge(parse(R"({"left":null})")), AttachEdge::Left);
  EXPECT_EQ(deserialize_attach_edge(parse(R"({"left":null,"top":null})")).error(),
            "invalid value: map, expected map with a single key");
  EXPECT_EQ(attach_edge_from_str("middle").error(),
            "unknown variant `middle`, expected one of `self`, `left`, `right`, `top`, `bottom`");
}

TEST(PersistedEditorState, LoadGivesTheDefaultForABadEntry) {
  History h;
  auto items = h.items();
  items[0].editor_state = parse(R"({"annotations":[{"type":"Pen"}],"wallpaper":{"padding":9}})");
  ASSERT_TRUE(history_store::write_items(h.file(), items));
  EXPECT_EQ(PersistedEditorState::load(h.tree.root(), h.a), PersistedEditorState{});
}

TEST(PersistScheduler, ABurstOfChangesStoresOnlyTheLast) {
  test::qt_app();
  History h;
  int failures = 0;
  PersistScheduler scheduler(h.persistence, [&] { ++failures; });
  scheduler.set_delay(std::chrono::milliseconds(1));
  DocumentSnapshot doc;
  for (int i = 1; i <= 3; ++i) {
    doc.annotations.push_back(rect("ann-" + std::to_string(i), i));
    scheduler.schedule(h.a, doc);
  }
  ASSERT_TRUE(test::run_until([&] { return !scheduler.pending() && scheduler.running() == 0; }));
  EXPECT_EQ(PersistedEditorState::load(h.tree.root(), h.a).annotations.size(), 3u);
  EXPECT_EQ(failures, 0);

  // A store that fails is reported, so the editor can forget what it sent.
  doc.annotations.push_back(rect("ann-4", 4));
  scheduler.schedule((h.tree / "not-in-history.png").string(), doc);
  ASSERT_TRUE(test::run_until([&] { return failures == 1; }));

  // Writing now drops the waiting write.
  scheduler.set_delay(std::chrono::hours(1));
  doc.annotations.erase(doc.annotations.begin() + 2, doc.annotations.end());
  scheduler.schedule(h.a, doc);
  EXPECT_TRUE(scheduler.pending());
  EXPECT_TRUE(scheduler.write_now(h.a, doc));
  EXPECT_FALSE(scheduler.pending());
  EXPECT_EQ(PersistedEditorState::load(h.tree.root(), h.a).annotations.size(), 2u);
}

}  // namespace
}  // namespace marvokel::editor
