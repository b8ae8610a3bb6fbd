// The editor's export, upload, rename, delete and close commands on a real
// window over a recording bundle in a private folder.
#include <atomic>
#include <filesystem>
#include <fstream>

#include <QAbstractButton>
#include <QClipboard>
#include <QComboBox>
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPromise>
#include <QPainter>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include "app/config/SettingsConfig.h"
#include "app/config/SettingsHandle.h"
#include "app/config/SettingsStore.h"
#include "app/config/SettingsWriter.h"
#include "app/history_store/HistoryFile.h"
#include "app/state/AppContext.h"
#include "app/theme/Appearance.h"
#include "app/theme/Theme.h"
#include "app/windows/video_editor/VideoEditorWindow.h"
#include "app/windows/video_editor/commands/ProjectRename.h"
#include "app/windows/video_editor/panels/Panels.h"
#include "common/files/FileIo.h"
#include "support/LoggedErrors.h"
#include "support/QtApp.h"
#include "support/QtWait.h"
#include "support/ScopedEnv.h"
#include "support/TempTree.h"

namespace marvokel::video_editor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A settled save panel: answers `answer` at once and remembers what it was asked.
struct ScriptedSaveDialog {
  std::optional<fs::path> answer;
  int shown = 0;
  fs::path start_folder;
  QString name, filter;
  bool hold = false;  // leave the panel open (never answers)
  QPromise<std::optional<fs::path>> held;

  VideoEditorCommands::SaveDialog dialog() {
    return [this](QWidget*, const fs::path& start, const QString& suggested, const QString& f) {
      ++shown;
      start_folder = start;
      name = suggested;
      filter = f;
      if (hold) return held.future();
      QPromise<std::optional<fs::path>> promise;
      promise.start();
      promise.addResult(answer);
      promise.finish();
      return promise.future();
    };
  }
};

class ExportUiTest : public ::testing::Test {
 protected:
  // The stand-in "movie" cannot be opened by the preview, which logs that as
  // the error it is, whenever its job comes back.
  test::AllowLoggedErrors stand_in_movie_errors;

  void SetUp() override {
    test::qt_app();
    fs::create_directories(config_dir);
    auto loaded = config::SettingsConfig::load(config::WriterOptions{.quiet_period = std::chrono::minutes(10), .save = {}});
    ASSERT_TRUE(loaded);
    settings = std::make_shared<config::SettingsHandle>(std::move(*loaded));
    context.app_state = state::AppState{nullptr, settings};
    context.theme.init_provider();
    theme::install(context.theme, theme::kLight, "default");
    fs::create_directories(bundle);
    ASSERT_TRUE(files::write_new_file(bundle / "recording.mov", "movie"));
  }

  VideoEditorWindow& open(std::optional<fs::path> path, model::VideoEditorState state = {}) {
    window = std::make_unique<VideoEditorWindow>(&context, std::move(path), OpenedProject{std::move(state), false});
    window->set_delays_for_tests(10min, 10ms);  // no autosave behind the tests' back
    window->commands().set_save_dialog(save.dialog());
    window->commands().set_export_timers_for_tests(5ms, 50ms);
    return *window;
  }

  void configure_cloud() {
    settings->store()->update([](config::SettingsConfig& c) {
      c.cloud.enabled = true;
      c.cloud.active_provider = "rest";
      c.cloud.rest.url = "https://upload.example.test";
      c.cloud.rest.response_is_plain_text = true;
    });
  }

  test::TempTree tree;
  fs::path config_dir = tree / "config";
  test::ScopedEnv config_env{"MARVOKEL_CONFIG_DIR", config_dir.string()};
  fs::path bundle = tree / "Demo.marvokel";
  std::shared_ptr<config::SettingsHandle> settings;
  state::AppContext context;
  ScriptedSaveDialog save;
  std::unique_ptr<VideoEditorWindow> window;
};

TEST_F(ExportUiTest, ExportPanelChangesSettingsWithoutUndoEntries) {
  auto& w = open(bundle);
  const auto revision = w.document().revision();
  std::unique_ptr<QWidget> panel(panels::render_active_panel(w, {.tab_index = panels::kExportTab}, context));
  auto* format = panel->findChild<QComboBox*>("export-format");
  ASSERT_NE(format, nullptr);
  Q_EMIT format->activated(format->findData("gif"));
  EXPECT_EQ(w.document().state().export_settings.format, "gif");
  EXPECT_EQ(w.document().state().export_settings.resolution, "720p");
  EXPECT_TRUE(w.document().undo_stack().empty());
  EXPECT_GT(w.document().revision(), revision);

  panel.reset(panels::render_active_panel(w, {.tab_index = panels::kExportTab}, context));
  EXPECT_EQ(panel->findChild<QAbstractButton*>("export-start")->text(), "Export GIF");
  std::unique_ptr<QWidget> other(panels::render_active_panel(w, {.tab_index = 1}, context));
  EXPECT_NE(other->findChild<QWidget*>("video-sidebar-zoom-0"), nullptr);
}

TEST_F(ExportUiTest, SaveDialogOffersTheExportedNameAndAGifGetsItsExtension) {
  model::VideoEditorState state;
  state.export_settings.format = "gif";
  state.export_settings.resolution = "720p";
  state.export_settings.quality_preset = "web";
  state.export_settings.frame_rate = "20";
  auto& w = open(bundle, state);
  std::optional<video_export::ExportRequest> received;
  w.commands().set_export_job([&](video_export::ExportRequest request, const video_export::ProgressCallback& progress,
                       const video_export::CancelCheck&) -> std::expected<fs::path, std::string> {
    progress(1.0f);
    received = request;
    std::ofstream(request.output_path) << "gif";
    return request.output_path;
  });
  const fs::path out_dir = tree / "out";
  fs::create_directories(out_dir);
  save.answer = out_dir / "clip.mov";
  w.commands().export_video();
  EXPECT_EQ(save.shown, 1);
  EXPECT_EQ(save.name, "Demo-exported.gif");
  EXPECT_TRUE(save.filter.startsWith("GIF Image"));
  EXPECT_EQ(save.start_folder, tree.root());  // beside the bundle: no remembered folder yet
  ASSERT_TRUE(test::run_until([&] { return received.has_value() && !w.commands().export_state().exporting; }));
  EXPECT_EQ(received->output_path, out_dir / "clip.gif");
  EXPECT_EQ(received->recording_path, bundle);
  EXPECT_FALSE(w.file_dialog_open());
  EXPECT_TRUE(w.commands().export_state().completed_at);
  EXPECT_EQ(settings->store()->snapshot().save_locations.video, out_dir.string());
  // The "Export Complete" state ends by itself.
  ASSERT_TRUE(test::run_until([&] { return !w.commands().export_state().completed_at; }));

  // The next dialog starts in the remembered folder.
  save.answer.reset();
  w.commands().export_video();
  EXPECT_EQ(save.start_folder, out_dir);
  EXPECT_FALSE(w.file_dialog_open());
  EXPECT_FALSE(w.commands().export_state().exporting);
}

TEST_F(ExportUiTest, NoSecondDialogOrExportWhileOneIsOpen) {
  auto& w = open(bundle);
  save.hold = true;
  w.commands().export_video();
  EXPECT_TRUE(w.file_dialog_open());
  w.commands().export_video();
  EXPECT_EQ(save.shown, 1);
  EXPECT_FALSE(w.on_close_requested());  // closing is refused silently meanwhile
  EXPECT_FALSE(w.close_alert_showing());

  auto& plain = open(std::nullopt);  // no recording: nothing to export
  plain.commands().export_video();
  EXPECT_EQ(save.shown, 1);
}

TEST_F(ExportUiTest, ProgressIsPolledAndCancelDeletesTheWrittenFile) {
  auto& w = open(bundle);
  std::atomic<bool> release{false};
  const fs::path output = tree / "movie.mp4";
  w.commands().set_export_job([&](video_export::ExportRequest request, const video_export::ProgressCallback& progress,
                       const video_export::CancelCheck& cancel) -> std::expected<fs::path, std::string> {
    progress(0.5f);
    while (!cancel() && !release) std::this_thread::yield();
    std::ofstream(request.output_path) << "mp4";
    return request.output_path;
  });
  save.answer = output;
  w.commands().export_video();
  ASSERT_TRUE(w.commands().export_state().exporting);
  EXPECT_TRUE(w.exporting());
  ASSERT_TRUE(test::run_until([&] { return w.commands().export_state().progress == 0.5f; }));
  EXPECT_GT(w.commands().export_state().progress_shown, 0.0f);

  // A second export is refused while this one runs; the panel shows progress.
  w.commands().export_video();
  EXPECT_EQ(save.shown, 1);
  std::unique_ptr<QWidget> panel(panels::render_export_panel(w, true, w.commands().export_state().progress_shown, context));
  EXPECT_NE(panel->findChild<QAbstractButton*>("export-cancel"), nullptr);

  w.commands().delete_video();  // refused while exporting
  EXPECT_FALSE(w.pending_confirmation());
  w.commands().rename_recording("Other");
  EXPECT_TRUE(fs::exists(bundle));

  w.commands().cancel_export();
  ASSERT_TRUE(test::run_until([&] { return !w.commands().export_state().exporting; }));
  EXPECT_FALSE(fs::exists(output));
  EXPECT_FALSE(w.commands().export_state().message);
  EXPECT_FALSE(w.commands().export_state().completed_at);
}

TEST_F(ExportUiTest, AFailedExportKeepsItsErrorForThePanel) {
  auto& w = open(bundle);
  w.commands().set_export_job([](video_export::ExportRequest, const video_export::ProgressCallback&,
                      const video_export::CancelCheck&) -> std::expected<fs::path, std::string> {
    return std::unexpected(std::string("encoder failed"));
  });
  save.answer = tree / "a.mp4";
  w.commands().export_video();
  ASSERT_TRUE(test::run_until([&] { return !w.commands().export_state().exporting; }));
  EXPECT_EQ(w.commands().export_state().message, "encoder failed");
  EXPECT_FALSE(w.commands().export_state().completed_at);
}

TEST_F(ExportUiTest, UploadAfterExportOnlyWithCloudStorage) {
  auto& w = open(bundle);
  int uploads = 0;
  w.commands().set_upload_job([&](const config::CloudConfig& cloud, const fs::path& file) -> std::expected<std::string, std::string> {
    ++uploads;
    EXPECT_TRUE(cloud.upload_available());
    return "https://cdn.example.test/" + file.filename().string();
  });
  w.commands().set_export_job([](video_export::ExportRequest request, const video_export::ProgressCallback&,
                      const video_export::CancelCheck&) -> std::expected<fs::path, std::string> {
    std::ofstream(request.output_path) << "mp4";
    return request.output_path;
  });

  w.commands().set_upload_after_export(true);  // no cloud storage: refused
  EXPECT_FALSE(w.commands().export_state().upload_after_export);
  save.answer = tree / "first.mp4";
  w.commands().export_video();
  ASSERT_TRUE(test::run_until([&] { return !w.commands().export_state().exporting; }));
  EXPECT_EQ(uploads, 0);

  configure_cloud();
  w.commands().set_upload_after_export(true);
  EXPECT_TRUE(w.commands().export_state().upload_after_export);
  save.answer = tree / "second.mp4";
  w.commands().export_video();
  ASSERT_TRUE(test::run_until([&] { return w.commands().export_state().upload_status == panels::UploadStatus::uploaded; }));
  EXPECT_EQ(uploads, 1);
  EXPECT_EQ(w.commands().export_state().uploaded_url, "https://cdn.example.test/second.mp4");

  w.commands().copy_share_link();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "https://cdn.example.test/second.mp4");
  std::unique_ptr<QWidget> panel(panels::render_export_panel(w, false, 0, context));
  EXPECT_EQ(panel->findChild<QAbstractButton*>("export-cloud-copy")->text(), "Copied");
  w.commands().dismiss_cloud_status();
  EXPECT_EQ(w.commands().export_state().upload_status, panels::UploadStatus::none);
}

TEST_F(ExportUiTest, RenameValidatesMovesTheBundleAndFollowsHistory) {
  history_store::HistoryItem item;
  item.id = "r1";
  item.original_path = (bundle / "recording.mov").string();
  item.kind = history_store::HistoryItemKind::Video;
  ASSERT_TRUE(history_store::write_items(history_store::history_file(config_dir), {item}));
  fs::create_directories(tree / "Taken.marvokel");
  model::VideoEditorState state;
  state.wallpaper.background_image = (bundle / "bg.png").string();
  auto& w = open(bundle / "recording.mov", state);

  w.commands().rename_recording("   ");
  w.commands().rename_recording(" Demo ");
  EXPECT_TRUE(fs::exists(bundle));
  EXPECT_FALSE(w.commands().rename_error());

  w.commands().rename_recording("Taken");
  EXPECT_EQ(w.commands().rename_error(), std::string(kProjectNameTaken));
  EXPECT_TRUE(fs::exists(bundle / "recording.mov"));
  w.commands().reset_project_info();
  EXPECT_FALSE(w.commands().rename_error());
  EXPECT_EQ(w.commands().project_name_input(), "Demo");

  const auto revision = w.document().revision();
  w.commands().rename_recording("My: clip?");
  const fs::path renamed = tree / "My- clip-.marvokel";
  ASSERT_TRUE(fs::exists(renamed / "recording.mov"));
  EXPECT_EQ(w.document().recording_path(), renamed / "recording.mov");
  EXPECT_EQ(w.document().state().wallpaper.background_image, (renamed / "bg.png").string());
  EXPECT_GT(w.document().revision(), revision);
  auto items = history_store::read_items(history_store::history_file(config_dir));
  ASSERT_TRUE(items);
  EXPECT_EQ((*items)[0].original_path, (renamed / "recording.mov").string());

  ASSERT_TRUE(files::write_new_file(tree / "plain.mov", "movie"));
  auto& plain = open(tree / "plain.mov");
  plain.commands().rename_recording("New");
  EXPECT_EQ(plain.commands().rename_error(), std::string(kNotARecordingProject));
}

TEST_F(ExportUiTest, CopyPathShowsTheCheckForTwoSeconds) {
  auto& w = open(bundle);
  w.commands().copy_project_path();
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), bundle.string());
  std::unique_ptr<QWidget> popover(w.render_export_popover("video-project-path"));
  auto* copy = popover->findChild<QAbstractButton*>("video-project-copy-path");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->property("icon_name").toString(), "check");
}

TEST_F(ExportUiTest, ConfirmedDeleteRemovesBundleAndHistoryEntryAndCloses) {
  history_store::HistoryItem item;
  item.id = "r1";
  item.original_path = bundle.string();
  item.kind = history_store::HistoryItemKind::Video;
  ASSERT_TRUE(history_store::write_items(history_store::history_file(config_dir), {item}));
  auto& w = open(bundle);
  w.show();
  w.commands().delete_video();
  ASSERT_TRUE(w.pending_confirmation());
  EXPECT_EQ(w.pending_confirmation()->title, "Delete Video");
  EXPECT_EQ(w.pending_confirmation()->message, "Delete Demo? This removes the recording and all of its assets.");
  w.commands().delete_video();  // one question at a time

  w.pending_confirmation()->reply.reply(false);
  ASSERT_TRUE(test::run_until([&] { return !w.pending_confirmation(); }));
  EXPECT_TRUE(fs::exists(bundle));

  w.commands().delete_video();
  w.pending_confirmation()->reply.reply(true);
  ASSERT_TRUE(test::run_until([&] { return !fs::exists(bundle); }));
  EXPECT_FALSE(w.isVisible());
  auto items = history_store::read_items(history_store::history_file(config_dir));
  ASSERT_TRUE(items);
  EXPECT_TRUE(items->empty());
}

TEST_F(ExportUiTest, ConfirmingForAnotherPathDeletesNothing) {
  auto& w = open(bundle);
  w.commands().finish_delete(true, tree / "Other.marvokel");
  EXPECT_TRUE(fs::exists(bundle));
}

TEST_F(ExportUiTest, CloseSavesPendingEditsAndAlertsOnceWhenSavingFails) {
  auto& w = open(bundle);
  w.document().set_export_open_in_finder(false);  // raises the revision
  EXPECT_TRUE(w.on_close_requested());
  EXPECT_TRUE(fs::exists(bundle / "state.json"));
  EXPECT_EQ(w.document().saved_revision(), w.document().revision());

  auto& plain = open(std::nullopt);
  plain.document().set_export_open_in_finder(false);
  EXPECT_TRUE(plain.on_close_requested());

  // A folder where state.json goes: the save fails, for root as well.
  auto& failing = open(bundle);
  failing.document().set_export_open_in_finder(false);  // an edit to save (true is the default)
  fs::remove(bundle / "state.json");
  fs::create_directories(bundle / "state.json" / "kept");
  failing.show();
  const auto alerts = [] {
    std::vector<QMessageBox*> shown;
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible()) shown.push_back(box);
    return shown;
  };
  // Closed as the window manager closes it: refused, with the alert.
  EXPECT_FALSE(failing.close());
  EXPECT_TRUE(failing.isVisible());
  ASSERT_TRUE(test::run_until([&] { return alerts().size() == 1; }));
  QMessageBox* alert = alerts().front();
  EXPECT_EQ(alert->windowTitle(), "Could not close video editor");
  EXPECT_EQ(alert->text(),
            "Finish the open file dialog and check that the recording folder is writable, then try closing again.");
  // Closing again while it shows only refuses.
  EXPECT_FALSE(failing.close());
  QCoreApplication::processEvents();
  EXPECT_EQ(alerts().size(), 1u);
  QTest::keyClick(alert, Qt::Key_Return);
  ASSERT_TRUE(test::run_until([&] { return alerts().empty() && !failing.close_alert_showing(); }));

  // Writable again: the close saves and goes through.
  fs::remove_all(bundle / "state.json");
  EXPECT_TRUE(failing.close());
  EXPECT_TRUE(fs::is_regular_file(bundle / "state.json"));
}

TEST_F(ExportUiTest, TheWindowShowsTheExportPanelAndTheProjectPopover) {
  auto& w = open(bundle);
  w.show();
  w.show_sidebar_tab(SidebarTab::Export);
  ASSERT_TRUE(test::run_until([&] { return w.findChild<QWidget*>("video-export-panel") != nullptr; }));

  w.commands().set_upload_after_export(false);
  auto* project = w.findChild<QAbstractButton*>("video-project-path");
  ASSERT_NE(project, nullptr);
  project->click();
  QWidget* popover = nullptr;
  ASSERT_TRUE(test::run_until([&] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->objectName() == "video-project-path-popover" && top->isVisible()) popover = top;
    return popover != nullptr;
  }));
  auto* save_button = popover->findChild<QAbstractButton*>("video-project-rename-save");
  ASSERT_NE(save_button, nullptr);
  EXPECT_EQ(w.commands().project_name_input(), "Demo");
  w.commands().set_project_name_input("Renamed");
  save_button->click();
  EXPECT_TRUE(fs::exists(tree / "Renamed.marvokel" / "recording.mov"));
  popover->close();
}

// The open popover shows the check after Copy Path and, two seconds later,
// the copy icon again without anything else happening in the window.
TEST_F(ExportUiTest, CopyPathCheckTurnsBackIntoTheCopyIconInTheOpenPopover) {
  auto& w = open(bundle);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  QAbstractButton* project = nullptr;
  ASSERT_TRUE(test::run_until([&] {
    project = w.findChild<QAbstractButton*>("video-project-path");
    return project && project->isVisible();
  }));
  QTest::mouseClick(project, Qt::LeftButton);
  QWidget* popover = nullptr;
  ASSERT_TRUE(test::run_until([&] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->objectName() == "video-project-path-popover" && top->isVisible()) popover = top;
    return popover != nullptr;
  }));
  // The content is rebuilt on every change: look the button up each time.
  const auto copy_button = [&]() -> QAbstractButton* {
    for (auto* button : popover->findChildren<QAbstractButton*>("video-project-copy-path"))
      if (button->isVisible()) return button;
    return nullptr;
  };
  const auto icon = [&] {
    auto* button = copy_button();
    return button ? button->property("icon_name").toString() : QString();
  };
  ASSERT_TRUE(test::run_until([&] { return icon() == "copy"; }));

  const auto clicked = std::chrono::steady_clock::now();
  QTest::mouseClick(copy_button(), Qt::LeftButton);
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), bundle.string());
  ASSERT_TRUE(test::run_until([&] { return icon() == "check"; }));
  ASSERT_TRUE(test::run_until([&] { return icon() == "copy"; }, 5s));
  EXPECT_GE(std::chrono::steady_clock::now() - clicked, 2s);

  fs::create_directories(MARVOKEL_ARTIFACTS_DIR);
  EXPECT_TRUE(popover->grab().save(QString(MARVOKEL_ARTIFACTS_DIR) + "/video-editor-project-info-copy-path.png"));
  popover->close();
}

// After an upload the sidebar's Copy turns into "Copied" and, two seconds
// later, back into "Copy" without anything else happening in the window.
TEST_F(ExportUiTest, CopiedShareLinkTurnsBackIntoCopyInTheOpenPanel) {
  configure_cloud();
  auto& w = open(bundle);
  w.commands().set_upload_job([](const config::CloudConfig&, const fs::path& file) -> std::expected<std::string, std::string> {
    return "https://cdn.example.test/" + file.filename().string();
  });
  w.commands().set_export_job([](video_export::ExportRequest request, const video_export::ProgressCallback&,
                      const video_export::CancelCheck&) -> std::expected<fs::path, std::string> {
    std::ofstream(request.output_path) << "mp4";
    return request.output_path;
  });
  w.commands().set_upload_after_export(true);
  save.answer = tree / "shared.mp4";
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  w.show_sidebar_tab(SidebarTab::Export);
  QAbstractButton* start = nullptr;
  ASSERT_TRUE(test::run_until([&] {
    start = w.findChild<QAbstractButton*>("export-start");
    return start && start->isVisible();
  }));
  QTest::mouseClick(start, Qt::LeftButton);

  // The panel is rebuilt on every change: look the button up each time.
  const auto copy_button = [&]() -> QAbstractButton* {
    for (auto* button : w.findChildren<QAbstractButton*>("export-cloud-copy"))
      if (button->isVisible()) return button;
    return nullptr;
  };
  const auto label = [&] {
    auto* button = copy_button();
    return button ? button->text() : QString();
  };
  ASSERT_TRUE(test::run_until([&] { return label() == "Copy"; }, 5s));

  const auto clicked = std::chrono::steady_clock::now();
  QTest::mouseClick(copy_button(), Qt::LeftButton);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "https://cdn.example.test/shared.mp4");
  ASSERT_TRUE(test::run_until([&] { return label() == "Copied"; }));
  ASSERT_TRUE(test::run_until([&] { return label() == "Copy"; }, 5s));
  EXPECT_GE(std::chrono::steady_clock::now() - clicked, 2s);
}

// With the window against the right edge of its screen, both title-bar
// popovers open on that screen whole, their buttons within reach.
TEST_F(ExportUiTest, TheTitleBarPopoversStayOnTheScreen) {
  auto& w = open(bundle);
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  const QRect area = screen->availableGeometry();
  w.resize(area.width() - 100, std::min(700, area.height()));
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  w.move(area.right() + 1 - w.frameGeometry().width(), area.top());
  ASSERT_TRUE(test::run_until([&] { return w.frameGeometry().right() == area.right(); }));

  const auto shown_popover = [](const char* name) -> QWidget* {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->objectName() == name && top->isVisible()) return top;
    return nullptr;
  };
  const auto expect_on_screen = [&](QWidget* popover, const char* button) {
    ASSERT_NE(popover, nullptr);
    EXPECT_TRUE(area.contains(popover->frameGeometry())) << popover->frameGeometry().x() << "," << popover->frameGeometry().y()
                                                         << " " << popover->frameGeometry().width() << "x"
                                                         << popover->frameGeometry().height();
    auto* target = popover->findChild<QWidget*>(button);
    ASSERT_NE(target, nullptr) << button;
    const QRect global(target->mapToGlobal(QPoint(0, 0)), target->size());
    EXPECT_TRUE(area.contains(global)) << button;
  };

  QAbstractButton* project = nullptr;
  ASSERT_TRUE(test::run_until([&] {
    project = w.findChild<QAbstractButton*>("video-project-path");
    return project && project->isVisible();
  }));
  QTest::mouseClick(project, Qt::LeftButton);
  QWidget* info = nullptr;
  ASSERT_TRUE(test::run_until([&] { return (info = shown_popover("video-project-path-popover")) != nullptr; }));
  // Below its trigger.
  EXPECT_GE(info->frameGeometry().top(), project->mapToGlobal(QPoint(0, project->height())).y());
  expect_on_screen(info, "video-project-show-original");
  expect_on_screen(info, "video-project-rename-save");
  fs::create_directories(MARVOKEL_ARTIFACTS_DIR);
  // The screen as it looks: the window with the popover over it.
  QImage shot(screen->geometry().size(), QImage::Format_RGB32);
  shot.fill(Qt::black);
  {
    QPainter painter(&shot);
    painter.drawPixmap(w.geometry().topLeft() - screen->geometry().topLeft(), w.grab());
    painter.drawPixmap(info->geometry().topLeft() - screen->geometry().topLeft(), info->grab());
  }
  EXPECT_TRUE(shot.save(QString(MARVOKEL_ARTIFACTS_DIR) + "/video-editor-project-info-at-edge.png"));
  info->close();
  ASSERT_TRUE(test::run_until([&] { return shown_popover("video-project-path-popover") == nullptr; }));

  std::atomic<bool> release{false};
  w.commands().set_export_job([&](video_export::ExportRequest request, const video_export::ProgressCallback& progress,
                       const video_export::CancelCheck& cancel) -> std::expected<fs::path, std::string> {
    progress(0.5f);
    while (!cancel() && !release) std::this_thread::yield();
    return request.output_path;
  });
  save.answer = tree / "movie.mp4";
  w.commands().export_video();
  ASSERT_TRUE(w.commands().export_state().exporting);
  QAbstractButton* indicator = nullptr;
  ASSERT_TRUE(test::run_until([&] {
    indicator = w.findChild<QAbstractButton*>("video-export-indicator");
    return indicator && indicator->isVisible();
  }));
  QTest::mouseClick(indicator, Qt::LeftButton);
  QWidget* progress = nullptr;
  ASSERT_TRUE(test::run_until([&] { return (progress = shown_popover("video-export-indicator-popover")) != nullptr; }));
  expect_on_screen(progress, "video-export-popover-cancel");
  w.commands().cancel_export();
  ASSERT_TRUE(test::run_until([&] { return !w.commands().export_state().exporting; }));
  if (auto* left = shown_popover("video-export-indicator-popover")) left->close();
}

// A Cancel button held down while the progress moves on: released on it, the
// export ends cancelled and leaves no file; released after moving off it,
// the export goes on.
TEST_F(ExportUiTest, AHeldCancelWorksAcrossProgressTicks) {
  struct Case {
    const char* place;
    bool release_inside;
  };
  const Case cases[] = {{"popover", true}, {"popover", false}, {"sidebar", true}, {"sidebar", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.place) + (c.release_inside ? " released inside" : " released outside"));
    auto& w = open(bundle);
    w.resize(1200, 800);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const bool popover = std::string_view(c.place) == "popover";
    if (!popover) w.show_sidebar_tab(SidebarTab::Export);

    // Shared with the job, and let go however this case ends.
    auto release = std::make_shared<std::atomic<bool>>(false);
    struct LetGo {
      std::shared_ptr<std::atomic<bool>> flag;
      ~LetGo() { *flag = true; }
    } let_go{release};
    const fs::path output = tree / "held.mp4";
    fs::remove(output);
    w.commands().set_export_job([release](video_export::ExportRequest request, const video_export::ProgressCallback& progress,
                               const video_export::CancelCheck& cancel) -> std::expected<fs::path, std::string> {
      // Progress that keeps moving while the test holds the button.
      const auto start = std::chrono::steady_clock::now();
      while (!cancel() && !*release) {
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        progress(static_cast<float>(std::min(seconds / 20.0, 0.95)));
        std::this_thread::yield();
      }
      std::ofstream(request.output_path) << "mp4";
      return request.output_path;
    });
    save.answer = output;
    w.commands().export_video();
    ASSERT_TRUE(w.commands().export_state().exporting);

    QWidget* host = &w;
    if (popover) {
      QAbstractButton* indicator = nullptr;
      ASSERT_TRUE(test::run_until([&] {
        indicator = w.findChild<QAbstractButton*>("video-export-indicator");
        return indicator && indicator->isVisible();
      }));
      QTest::mouseClick(indicator, Qt::LeftButton);
      ASSERT_TRUE(test::run_until([&] {
        host = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
          if (top->objectName() == "video-export-indicator-popover" && top->isVisible()) host = top;
        return host != nullptr;
      }));
    }
    const QString cancel_name = popover ? "video-export-popover-cancel" : "export-cancel";
    const QString percent_name = popover ? "video-export-popover-percent" : "video-export-panel-percent";
    const auto visible = [&](const QString& name) -> QWidget* {
      for (QWidget* found : host->findChildren<QWidget*>(name))
        if (found->isVisible()) return found;
      return nullptr;
    };
    const auto percent = [&] {
      auto* label = qobject_cast<QLabel*>(visible(percent_name));
      return label ? label->text() : QString();
    };
    ASSERT_TRUE(test::run_until([&] { return visible(cancel_name) && !percent().isEmpty(); }));

    QWidget* cancel = visible(cancel_name);
    const QPoint inside = cancel->rect().center();
    QTest::mousePress(cancel, Qt::LeftButton, {}, inside);
    // Held across the progress ticks: the shown figure changes three times.
    QString last = percent();
    int changes = 0;
    ASSERT_TRUE(test::run_until([&] {
      const QString now = percent();
      if (!now.isEmpty() && now != last) {
        last = now;
        ++changes;
      }
      return changes >= 3;
    }));
    QWidget* under = visible(cancel_name);
    ASSERT_NE(under, nullptr);
    if (c.release_inside) {
      fs::create_directories(MARVOKEL_ARTIFACTS_DIR);
      EXPECT_TRUE(host->grab().save(QString(MARVOKEL_ARTIFACTS_DIR) + "/video-editor-held-cancel-" + c.place + ".png"));
    }
    if (c.release_inside) {
      QTest::mouseRelease(under, Qt::LeftButton, {}, inside);
      ASSERT_TRUE(test::run_until([&] { return !w.commands().export_state().exporting; }));
      EXPECT_FALSE(fs::exists(output));
      EXPECT_FALSE(w.commands().export_state().completed_at);
      EXPECT_FALSE(w.commands().export_state().message);
    } else {
      const QPoint outside = under->mapTo(under->window(), QPoint(under->width() + 40, under->height() / 2));
      QTest::mouseMove(under->window(), outside);
      QTest::mouseRelease(under->window(), Qt::LeftButton, {}, outside);
      // Two more ticks with the button up: the export still runs.
      changes = 0;
      ASSERT_TRUE(test::run_until([&] {
        const QString now = percent();
        if (!now.isEmpty() && now != last) {
          last = now;
          ++changes;
        }
        return changes >= 2;
      }));
      EXPECT_TRUE(w.commands().export_state().exporting);
      EXPECT_FALSE(w.commands().export_state().cancel_flag->load());
      *release = true;
      ASSERT_TRUE(test::run_until([&] { return !w.commands().export_state().exporting; }));
      EXPECT_TRUE(fs::exists(output));
    }
    if (popover) {
      for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == "video-export-indicator-popover" && top->isVisible()) top->close();
    }
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(ExportUiTest, FocusPickerMovesTheSelectedZoomSegmentsFocusPoint) {
  model::VideoEditorState state;
  model::Segment clip;
  clip.id = "a";
  clip.original_end = 10;
  clip.trim_max_end = 10;
  state.segments = {clip};
  state.source_duration = 10;
  model::ZoomSegment zoom;
  zoom.id = "z1";
  zoom.start_time = 1;
  zoom.end_time = 3;
  zoom.target_mode = "cursor";
  state.zoom_segments = {zoom};
  auto& w = open(bundle, state);
  panels::PickerBoundsCell cell;
  panels::apply_edit(cell, w, 10, 10);  // never laid out
  w.document().select_item({TrackKind::Zoom, "z1"});
  panels::apply_edit(cell, w, 10, 10);
  EXPECT_FALSE(w.document().state().zoom_segments[0].focus_point);
  EXPECT_TRUE(w.document().undo_stack().empty());

  panels::record_picker_bounds(cell, {100, 100, 200, 100});
  panels::apply_edit(cell, w, 300, 50);
  ASSERT_TRUE(w.document().state().zoom_segments[0].focus_point);
  EXPECT_EQ(w.document().state().zoom_segments[0].focus_point->x, 1.0);
  EXPECT_EQ(w.document().state().zoom_segments[0].focus_point->y, 0.0);
  EXPECT_EQ(w.document().state().zoom_segments[0].target_mode, "cursor");
  EXPECT_EQ(w.document().undo_stack().size(), 1u);
}

TEST(SubtitleButton, LabelFollowsTheTranscriptionStatus) {
  using Phase = TranscriptionStatus::Phase;
  EXPECT_EQ(panels::generate_subtitles_button({Phase::Downloading, 0.4, {}, {}}), "Downloading model (40%)");
  EXPECT_EQ(panels::generate_subtitles_button({Phase::Transcribing, 0.07, {}, {}}), "Generating (7%)");
  EXPECT_EQ(panels::generate_subtitles_button({Phase::Failed, 0, "no model", {}}), "Generate Subtitles");
  EXPECT_EQ(panels::generate_subtitles_button({}), "Generate Subtitles");
}

}  // namespace
}  // namespace marvokel::video_editor
