// The finish of a saved screenshot, driven by the settings: sound, preview,
// clipboard, history entry and the editor's place (shown in the preview, as
// the editor is not part of this build).
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include "app/capture/CaptureFixture.h"
#include "app/editor/window/EditorWindow.h"
#include "common/files/FileIo.h"
#include "support/Clipboard.h"
#include "support/QtWait.h"
#include "support/StderrCapture.h"

namespace marvokel::capture {
namespace {

namespace fs = std::filesystem;
using test_support::CaptureFixture;
using test_support::Toast;
using marvokel::test::run_until;

using marvokel::test::clipboard_png;

// Runs the finish flow for `path` and waits until all of its steps are over.
bool finish(CaptureFixture& f, const fs::path& path, bool scroll_capture = false) {
  bool done = false;
  f.coordinator().finish_screenshot(path, scroll_capture, [&] { done = true; });
  return run_until([&] { return done; });
}

TEST(FinishFlow, TheSettingsDecidePreviewClipboardHistoryAndEditor) {
  struct Case {
    const char* name;
    bool capture_to_clipboard, show_preview, auto_copy, history;
    bool preview, copied, editor;
  };
  const std::vector<Case> cases = {
      {"clipboard only, preview setting ignored", true, true, false, true, false, true, false},
      {"preview and copy", false, true, true, true, true, true, false},
      {"preview without copy or history", false, true, false, false, true, false, false},
      {"no preview: copy and editor", false, false, true, true, false, true, true},
      {"no preview, no copy: editor only", false, false, false, false, false, false, true},
  };
  for (const auto& c : cases) {
    CaptureFixture f("ready\nserve\n");
    f.configure([&](config::SettingsConfig& s) {
      s.screenshot.capture_to_clipboard = c.capture_to_clipboard;
      s.screenshot.show_preview = c.show_preview;
      s.screenshot.auto_copy_to_clipboard = c.auto_copy;
      s.history.enabled = c.history;
    });
    const fs::path shot = f.fixture_png("shots/Shot.png");
    QApplication::clipboard()->clear();
    marvokel::test::StderrCapture log;
    ASSERT_TRUE(finish(f, shot)) << c.name;
    EXPECT_EQ(preview::CapturePreviewWindow::find_open() != nullptr, c.preview) << c.name;
    EXPECT_EQ(clipboard_png() == files::read_file(shot).value(), c.copied) << c.name;
    EXPECT_EQ(f.history().size(), c.history ? 1u : 0u) << c.name;
    // The editor's turn opens the shot in the editor once it is decoded.
    const auto editors = [] {
      std::vector<QWidget*> open;
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<editor::EditorWindow*>(w) && w->isVisible()) open.push_back(w);
      }
      return open;
    };
    if (c.editor) {
      ASSERT_TRUE(marvokel::test::run_until([&] { return !editors().empty(); })) << c.name;
      EXPECT_EQ(static_cast<editor::EditorWindow*>(editors().front())->state().path, shot.string()) << c.name;
    } else {
      EXPECT_TRUE(editors().empty()) << c.name;
    }
    for (QWidget* w : editors()) w->close();
    EXPECT_EQ(f.recorded->toast_list(), std::vector<Toast>{}) << c.name;
    EXPECT_TRUE(fs::exists(shot)) << c.name;
  }
}

TEST(FinishFlow, TheHistoryEntryNamesTheFileAndTheTrimDeletesOnlyWhatTheLimitDrops) {
  // A limit below one (only a hand-edited file holds one) keeps only the new
  // capture, as a limit of one does, and says so.
  for (const double limit : {1.0, 0.0, -1.0}) {
    SCOPED_TRACE(limit);
    CaptureFixture f("ready\nserve\n");
    f.configure([limit](config::SettingsConfig& s) {
      s.screenshot.capture_to_clipboard = true;
      s.history.max_items = limit;
    });
    const fs::path first = f.fixture_png("shots/First.png");
    const fs::path second = f.fixture_png("shots/Second.png");
    ASSERT_TRUE(finish(f, first));
    ASSERT_TRUE(finish(f, second));
    const auto items = f.history();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].original_path, second.string());
    EXPECT_EQ(items[0].kind, history_store::HistoryItemKind::Screenshot);
    EXPECT_FALSE(items[0].editor_state);
    EXPECT_FALSE(items[0].duration);
    EXPECT_GT(items[0].timestamp, 1'700'000'000'000);
    // A pruned entry's file in the screenshots folder goes with it.
    EXPECT_FALSE(fs::exists(first));
    EXPECT_TRUE(fs::exists(second));
    std::vector<Toast> warned;
    if (limit < 1.0)  // once per capture: each one met the limit of zero
      warned.assign(2, Toast{"History update warning",
                             "The configured limit was zero, so the new capture was retained"});
    EXPECT_EQ(f.recorded->toast_list(), warned);
  }
}

TEST(FinishFlow, HistoryUpdatesKeepTheOrderTheirCapturesFinishedIn) {
  CaptureFixture f("ready\nserve\n");
  f.configure([](config::SettingsConfig& s) { s.screenshot.capture_to_clipboard = true; });
  std::vector<fs::path> shots;
  int done = 0;
  for (int i = 0; i < 6; ++i) {
    shots.push_back(f.fixture_png("shots/Shot " + std::to_string(i) + ".png"));
    f.coordinator().finish_screenshot(shots.back(), false, [&] { ++done; });
  }
  ASSERT_TRUE(run_until([&] { return done == 6; }));
  const auto items = f.history();
  ASSERT_EQ(items.size(), 6u);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(items[5 - i].original_path, shots[i].string());
  // The newest copy wins the clipboard.
  EXPECT_EQ(clipboard_png(), files::read_file(shots.back()).value());
  EXPECT_EQ(f.coordinator().clipboard_copy_counter(), 6u);
}

TEST(FinishFlow, TheSoundPlaysWhenSetExceptForScrollCaptures) {
  CaptureFixture f("ready\nserve\n");
  f.configure([](config::SettingsConfig& s) {
    s.screenshot.capture_to_clipboard = true;
    s.history.enabled = false;
    s.general.play_sound_on_screenshot = true;
  });
  const fs::path shot = f.fixture_png("shots/Shot.png");
  ASSERT_TRUE(finish(f, shot, /*scroll_capture=*/true));
  EXPECT_EQ(f.recorded->sound_count(), 0);
  ASSERT_TRUE(finish(f, shot));
  EXPECT_TRUE(run_until([&] { return f.recorded->sound_count() == 1; }));
}

}  // namespace
}  // namespace marvokel::capture
