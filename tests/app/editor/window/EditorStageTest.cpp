// The screenshot editor's stage as a user meets it: the background sheet,
// the backdrop around the screenshot on screen and in the saved file, saved
// presets, the desktop wallpaper, and redactions that hide what they cover.
// Real widgets found by name, real mouse and key events; grabs go to
// build/artifacts/.
#include <gtest/gtest.h>

#include <QAbstractSlider>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QFileDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "EditorWindowFixture.h"
#include "app/config/SettingsConfig.h"
#include "app/config/SettingsHandle.h"
#include "app/config/SettingsStore.h"
#include "app/config/SettingsWriter.h"
#include "app/daemon/DaemonClient.h"
#include "app/editor/actions/KeyBindings.h"
#include "app/editor/canvas/EditorCanvas.h"
#include "app/editor/export/BackdropCache.h"
#include "app/editor/canvas/StageLayout.h"
#include "app/editor/window/EditorWindow.h"
#include "app/editor/window/StageRaster.h"
#include "app/editor/wallpaper_sheet/SheetPainters.h"
#include "app/intents/DesktopIconHider.h"
#include "app/main/Launch.h"
#include "app/state/AppContext.h"
#include "app/state/ApplySettings.h"
#include "app/theme/Appearance.h"
#include "app/theme/Theme.h"
#include "app/ui/background_controls/BackgroundControls.h"
#include "app/ui/tooltip/WindowTooltips.h"
#include "support/DaemonProcess.h"
#include "support/FakeDBusServices.h"
#include "support/GnomeSettings.h"
#include "support/QtApp.h"
#include "support/QtWait.h"
#include "support/ScopedEnv.h"
#include "support/TempTree.h"
#include "support/TestDesktop.h"
#include "support/TextPicture.h"

namespace marvokel::editor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using fixture::write_text;

// The application on an offscreen screen of 1440 x 875 and a private config
// folder for the whole program; settings as the app loads them.
struct Environment {
  test::TempTree tree;
  test::ScopedEnv config{"MARVOKEL_CONFIG_DIR", tree.root().string()};
  std::unique_ptr<QApplication> app;
  std::shared_ptr<config::SettingsHandle> settings;

  Environment() {
    const auto screens = tree / "screens.json";
    write_text(screens, R"({"screens":[{"name":"main","x":0,"y":0,"width":1440,"height":875,"logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})");
    static std::string platform = "offscreen:configfile=" + screens.string();
    static char name[] = "marvokel-editor-stage-tests";
    static char flag[] = "-platform";
    static char* argv[] = {name, flag, platform.data(), nullptr};
    static int argc = 3;
    app = std::make_unique<QApplication>(argc, argv);
    test::finish_pool_jobs_at_program_end();
    auto loaded = config::SettingsConfig::load(config::WriterOptions{.quiet_period = std::chrono::minutes(10), .save = {}});
    if (loaded) settings = std::make_shared<config::SettingsHandle>(std::move(*loaded));
  }
};

Environment& environment() {
  static Environment* env = new Environment;  // kept to the end: Qt dislikes static teardown
  return *env;
}

struct StageEditor {
  state::AppContext context;
  EditorWindow* window = nullptr;

  explicit StageEditor(QImage image, std::shared_ptr<daemon::DaemonClient> daemon = nullptr,
                       std::optional<std::uint8_t> appearance = std::nullopt) {
    auto& env = environment();
    context.app_state = state::AppState{std::move(daemon), env.settings};
    context.theme.init_provider();
    if (appearance) theme::install(context.theme, *appearance, "default");
    const auto before = QApplication::topLevelWidgets();
    EXPECT_TRUE(EditorWindow::open(context, "", std::nullopt, std::move(image)));
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* editor = qobject_cast<EditorWindow*>(w); editor && !before.contains(w)) window = editor;
    }
    EXPECT_TRUE(window) << "no editor window opened";
  }
  ~StageEditor() {
    // Gone before the context it was opened with.
    QPointer<EditorWindow> open(window);
    if (open) open->close();
    delete open.data();
    QApplication::processEvents();
  }

  // A visible widget of the window by its object name.
  QWidget* find(const QString& name) const {
    for (QWidget* w : window->findChildren<QWidget*>(name)) {
      if (w->isVisible()) return w;
    }
    return nullptr;
  }
  ::testing::AssertionResult click(const QString& name) const {
    QWidget* w = nullptr;
    test::run_until([&] { return (w = find(name)) != nullptr; });
    if (!w) return ::testing::AssertionFailure() << "no visible " << name.toStdString();
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    return ::testing::AssertionSuccess();
  }

  QWidget* stage() const { return window->canvas()->stage(); }
  // Where an image pixel is shown, in the stage widget's coordinates.
  QPointF on_stage(QPointF image_point) const {
    const QRectF box = *window->canvas()->image_bounds();
    const QPointF in_window = box.topLeft() + image_point * double(window->state().zoom);
    return stage()->mapFrom(window, in_window);
  }
  // The sheet has finished sliding in.
  bool sheet_in_place() const {
    QWidget* panel = find("wallpaper-sheet");
    return panel && panel->x() == 0;
  }
  QImage grab_stage() const { return stage()->grab().toImage().convertToFormat(QImage::Format_RGB32); }

  // Saves through the title bar's button and the save panel.
  ::testing::AssertionResult save_to(const fs::path& file) const {
    if (auto clicked = click("action-save"); !clicked) return clicked;
    QFileDialog* panel = nullptr;
    test::run_until([&] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* p = qobject_cast<QFileDialog*>(w); p && p->isVisible()) panel = p;
      }
      return panel != nullptr;
    });
    if (!panel) return ::testing::AssertionFailure() << "no save panel";
    panel->selectFile(QString::fromStdString(file.string()));
    QMetaObject::invokeMethod(panel, "accept");
    if (!test::run_until([&] { return fs::exists(file) && fs::file_size(file) > 0; }, 20s))
      return ::testing::AssertionFailure() << "nothing saved at " << file;
    test::run_until([&] { return !window->state().outputs.save_in_progress; });
    return ::testing::AssertionSuccess();
  }
};

void save_artifact(const QImage& image, const std::string& name) {
  const fs::path dir = MARVOKEL_ARTIFACTS_DIR;
  fs::create_directories(dir);
  image.save(QString::fromStdString((dir / name).string()));
}

int channel_distance(QColor a, QColor b) {
  return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

QImage checkerboard(int width, int height) {
  QImage image(width, height, QImage::Format_RGBA8888);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) image.setPixelColor(x, y, ((x / 20 + y / 20) % 2) ? QColor(40, 90, 160) : QColor(230, 230, 230));
  }
  return image;
}

TEST(EditorStage, TheBackgroundSheetPutsTheBackdropOnTheStageAndInTheSavedImage) {
  StageEditor editor(checkerboard(400, 300));
  ASSERT_TRUE(editor.window);
  auto& s = editor.window->state();
  const QColor stage_colour = editor.window->canvas()->colors().stage;

  ASSERT_TRUE(editor.click("wallpaper"));
  ASSERT_TRUE(test::run_until([&] { return editor.find("wallpaper-sheet") != nullptr; }));
  // The sheet slides in beside the canvas.
  ASSERT_TRUE(test::run_until([&] {
    QWidget* sheet = editor.find("wallpaper-sheet");
    return sheet->mapTo(editor.window, QPoint(0, 0)).x() + sheet->width() <= editor.window->width() + 1 &&
           sheet->mapTo(editor.window, QPoint(0, 0)).x() >= editor.window->width() - 322;
  }));
  save_artifact(editor.window->grab().toImage(), "editor-background-sheet.png");

  // A tile's tooltip goes when the sheet scrolls under the pointer.
  {
    QWidget* tile = editor.find("wallpaper-builtin-crimson-wave");
    ASSERT_TRUE(tile);
    auto& tips = tooltip::WindowTooltips::of(editor.window);
    QTest::mouseMove(tile, tile->rect().center());
    ASSERT_TRUE(test::run_until([&] { return tips.shown().has_value(); })) << "no tooltip over the tile";
    auto* scroll = qobject_cast<QScrollArea*>(editor.find("wallpaper-sheet-scroll"));
    ASSERT_TRUE(scroll);
    // Where the wheel lands: the sheet's viewport under the tile (a wheel event
    // sent by hand goes to its receiver only).
    QWidget* viewport = scroll->viewport();
    const QPoint at = tile->mapTo(viewport, tile->rect().center());
    QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
    EXPECT_GT(scroll->verticalScrollBar()->value(), 0) << "the sheet did not scroll";
    EXPECT_FALSE(tips.shown()) << "the tile's tooltip stays after the scroll";
    scroll->verticalScrollBar()->setValue(0);
  }

  ASSERT_TRUE(editor.click("wallpaper-builtin-crimson-wave"));
  EXPECT_EQ(s.wallpaper.padding, 50) << "a background with no padding gets room";
  ASSERT_TRUE(test::run_until([&] { return editor.window->canvas()->state().layered_stage; }, 20s))
      << "the composed stage never arrived";
  QApplication::processEvents();
  QImage shown = editor.grab_stage();
  save_artifact(shown, "editor-stage-backdrop.png");
  // Half the padding left of the image: the wallpaper, not the stage colour
  // and not the image.
  const QPointF left_of_image = editor.on_stage(QPointF(-25, 150));
  const QColor backdrop = shown.pixelColor(left_of_image.toPoint());
  EXPECT_GT(channel_distance(backdrop, stage_colour), 40) << "the stage colour shows where the backdrop belongs";
  EXPECT_GT(backdrop.red(), backdrop.blue() + 40) << "crimson expected, got " << backdrop.name().toStdString();

  const fs::path first = environment().tree / "with-backdrop.png";
  ASSERT_TRUE(editor.save_to(first));
  const QImage saved(QString::fromStdString(first.string()));
  ASSERT_EQ(saved.size(), QSize(500, 400));
  EXPECT_LE(channel_distance(saved.pixelColor(25, 200), backdrop), 24)
      << "saved " << saved.pixelColor(25, 200).name().toStdString() << ", shown " << backdrop.name().toStdString();

  // The padding slider, moved with the keyboard, makes the stage larger.
  QWidget* padding = editor.find("wallpaper-padding");
  ASSERT_TRUE(padding);
  QTest::mouseClick(padding, Qt::LeftButton, {}, QPoint(2, padding->height() / 2));
  QTest::keyClick(padding, Qt::Key_End);
  EXPECT_EQ(s.wallpaper.padding, 300);
  ASSERT_TRUE(test::run_until([&] {
    return s.stage.raster && s.stage.raster->pixels.size() == QSize(1000, 900) && editor.window->canvas()->state().layered_stage;
  }, 20s));
  QApplication::processEvents();
  shown = editor.grab_stage();
  save_artifact(shown, "editor-stage-padding.png");
  const QColor far_left = shown.pixelColor(editor.on_stage(QPointF(-250, 150)).toPoint());
  EXPECT_GT(channel_distance(far_left, stage_colour), 40);
  EXPECT_GT(far_left.red(), far_left.blue() + 40);
  const fs::path second = environment().tree / "with-padding.png";
  ASSERT_TRUE(editor.save_to(second));
  EXPECT_EQ(QImage(QString::fromStdString(second.string())).size(), QSize(1000, 900));

  // Leaving the tool slides the sheet out; it is gone once the slide ends.
  ASSERT_TRUE(editor.click("wallpaper-sheet-close"));
  EXPECT_TRUE(s.outputs.sheet_closing);
  ASSERT_TRUE(test::run_until([&] { return !s.outputs.sheet_closing && !editor.find("wallpaper-sheet"); }));
}

TEST(EditorStage, ABackgroundMadeInTheSheetIsSavedAndAppliedAndAFrameGoesAroundTheImage) {
  StageEditor editor(checkerboard(300, 200));
  ASSERT_TRUE(editor.window);
  auto& s = editor.window->state();
  const auto before = environment().settings->store()->snapshot().wallpaper.custom_backgrounds.size();
  ASSERT_TRUE(editor.click("wallpaper"));
  ASSERT_TRUE(editor.click("wallpaper-add-background"));
  ASSERT_TRUE(test::run_until([&] { return editor.find("wallpaper-editor") != nullptr; }));
  // The second colour from the palette: the palette stays open on the
  // picked colour, and the colour's hex field shows it.
  ASSERT_TRUE(editor.click("wallpaper-editor-swatch-1"));
  ASSERT_TRUE(test::run_until([&] { return editor.find("wallpaper-editor-palette") != nullptr; }));
  ASSERT_TRUE(editor.click("wallpaper-editor-palette-#a855f7"));
  EXPECT_TRUE(test::run_until([&] {
    auto* picked = qobject_cast<wallpaper_sheet::SwatchButton*>(editor.find("wallpaper-editor-palette-#a855f7"));
    auto* hex = qobject_cast<QLineEdit*>(editor.find("wallpaper-editor-hex-1"));
    return picked && picked->highlighted() && hex && hex->text() == "#a855f7";
  })) << "the palette closed after a pick, or does not show the picked colour";
  save_artifact(editor.window->grab().toImage(), "editor-background-palette-pick.png");
  ASSERT_TRUE(editor.click("wallpaper-editor-save"));
  const auto saved = environment().settings->store()->snapshot().wallpaper.custom_backgrounds;
  ASSERT_EQ(saved.size(), before + 1);
  const auto* gradient = std::get_if<config::GradientOption>(&saved.back().data);
  ASSERT_TRUE(gradient);
  EXPECT_EQ(gradient->colors, (std::vector<std::string>{"#f97316", "#a855f7"}));
  ASSERT_TRUE(s.wallpaper.gradient);
  EXPECT_EQ(s.wallpaper.gradient->colors, gradient->colors);
  EXPECT_EQ(s.wallpaper.padding, 50);

  ASSERT_TRUE(editor.click("frame-macos-dark"));
  EXPECT_EQ(s.wallpaper.window_frame.style, "macos-dark");
  // The frame's title bar (28 pixels) sits above the image.
  ASSERT_TRUE(test::run_until([&] {
    return s.stage.raster && s.stage.raster->pixels.size() == QSize(400, 328) && editor.window->canvas()->state().layered_stage;
  }, 20s));
  ASSERT_TRUE(test::run_until([&] { return editor.sheet_in_place(); }));
  QApplication::processEvents();
  const QImage shown = editor.grab_stage();
  save_artifact(editor.window->grab().toImage(), "editor-custom-background-frame.png");
  const QColor backdrop = shown.pixelColor(editor.on_stage(QPointF(-25, 100)).toPoint());
  EXPECT_GT(backdrop.red(), backdrop.green() + 40) << "orange to purple expected, got " << backdrop.name().toStdString();
  EXPECT_GT(channel_distance(backdrop, editor.window->canvas()->colors().stage), 40);
}

// A gradient entry counts as the current background when its own id names the
// current gradient, also when its stored gradient carries another id (as one
// written before the two ids were kept equal): the sheet offers to delete it,
// and deleting it takes the background away.
TEST(EditorStage, DeletingTheHighlightedCustomGradientClearsTheBackground) {
  environment().settings->store()->update([](config::SettingsConfig& c) {
    c.wallpaper.custom_backgrounds = {{"custom-legacy", config::GradientOption{"older-id", {"#0ea5e9", "#2563eb"}, 90}}};
  });
  StageEditor editor(checkerboard(200, 100));
  ASSERT_TRUE(editor.window);
  auto& s = editor.window->state();
  s.wallpaper.gradient = config::GradientOption{"custom-legacy", {"#0ea5e9", "#2563eb"}, 90};
  s.wallpaper.padding = 40;
  editor.window->refresh_canvas();
  ASSERT_TRUE(editor.click("wallpaper"));
  ASSERT_TRUE(editor.click("wallpaper-custom-delete"));
  EXPECT_TRUE(environment().settings->store()->snapshot().wallpaper.custom_backgrounds.empty());
  EXPECT_FALSE(s.wallpaper.gradient.has_value()) << "the deleted background stays on the screenshot";
  EXPECT_EQ(s.wallpaper.padding, 40);
  EXPECT_TRUE(test::run_until([&] { return editor.find("wallpaper-custom-delete") == nullptr; }));
}

// Before anything was saved from the editor, its save panel opens in the
// Pictures folder of the home (not the screenshots folder); a save records its
// folder in saveLocations.screenshot and the next panel opens there. The
// bytes follow the format setting, the name stays as chosen.
TEST(EditorStage, TheSavePanelStartsInTheLastSavesFolderElseInPictures) {
  const fs::path home = environment().tree / "home";
  const fs::path shots = environment().tree / "screenshots-here";
  const fs::path elsewhere = environment().tree / "elsewhere";
  for (const fs::path& folder : {home / "Pictures", home / "config", shots, elsewhere}) fs::create_directories(folder);
  const test::ScopedEnv home_env{"HOME", home.string()};
  const test::ScopedEnv config_env{"XDG_CONFIG_HOME", (home / "config").string()};
  environment().settings->store()->update([&](config::SettingsConfig& c) {
    c.save_locations.screenshot.clear();
    c.storage.screenshots_path = shots.string();
    c.screenshot.format = "jpeg";
  });
  StageEditor editor(checkerboard(200, 100));
  ASSERT_TRUE(editor.window);
  const auto open_panel = [&]() -> QFileDialog* {
    if (!editor.click("action-save")) return nullptr;
    QFileDialog* panel = nullptr;
    test::run_until([&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<QFileDialog*>(w); p && p->isVisible()) panel = p;
      return panel != nullptr;
    });
    return panel;
  };
  QFileDialog* panel = open_panel();
  ASSERT_TRUE(panel);
  EXPECT_EQ(fs::path(panel->directory().absolutePath().toStdString()), home / "Pictures");
  EXPECT_EQ(panel->windowTitle(), "Save Screenshot");
  EXPECT_EQ(panel->nameFilters(), QStringList{"JPEG Image (*.jpg)"});
  const fs::path chosen = elsewhere / "kept name.png";
  panel->selectFile(QString::fromStdString(chosen.string()));
  QMetaObject::invokeMethod(panel, "accept");
  ASSERT_TRUE(test::run_until([&] { return fs::exists(chosen) && fs::file_size(chosen) > 0; }, 20s));
  ASSERT_TRUE(test::run_until([&] { return !editor.window->state().outputs.save_in_progress; }));
  std::ifstream written(chosen, std::ios::binary);
  std::string head(3, '\0');
  written.read(head.data(), 3);
  EXPECT_EQ(head, std::string("\xFF\xD8\xFF", 3)) << "JPEG bytes under the chosen name";
  EXPECT_FALSE(fs::exists(elsewhere / "kept name.jpg"));
  EXPECT_EQ(environment().settings->store()->snapshot().save_locations.screenshot, elsewhere.string());

  panel = open_panel();
  ASSERT_TRUE(panel);
  EXPECT_EQ(fs::path(panel->directory().absolutePath().toStdString()), elsewhere);
  QMetaObject::invokeMethod(panel, "reject");
  ASSERT_TRUE(test::run_until([&] { return !editor.window->state().outputs.save_in_progress; }));
  environment().settings->store()->update([](config::SettingsConfig& c) {
    c.storage.screenshots_path.clear();
    c.save_locations.screenshot.clear();
    c.screenshot.format = config::ScreenshotConfig{}.format;
  });
}

TEST(EditorStage, ASavedPresetIsListedWhenTheEditorOpensAgain) {
  {
    StageEditor editor(checkerboard(300, 200));
    ASSERT_TRUE(editor.window);
    ASSERT_TRUE(editor.click("wallpaper"));
    ASSERT_TRUE(editor.click("wallpaper-preset-save"));
    QWidget* field = nullptr;
    ASSERT_TRUE(test::run_until([&] { return (field = editor.find("wallpaper-preset-name")) != nullptr; }));
    ASSERT_TRUE(test::run_until([&] { return editor.sheet_in_place(); }));
    // Save waits for a name, and looks it: paler than once a name is typed.
    QWidget* save = editor.find("wallpaper-preset-save-button");
    ASSERT_TRUE(save);
    ASSERT_FALSE(save->isEnabled());
    const QPoint inside(4, save->height() / 2);
    const QColor disabled = save->grab().toImage().pixelColor(inside);
    save_artifact(editor.window->grab().toImage(), "editor-preset-form-empty.png");
    QTest::mouseClick(field, Qt::LeftButton);
    QTest::keyClicks(field, "Crimson look");
    ASSERT_TRUE(save->isEnabled());
    const QColor enabled = save->grab().toImage().pixelColor(inside);
    EXPECT_GT(channel_distance(disabled, enabled), 40)
        << "disabled " << disabled.name().toStdString() << " looks like enabled " << enabled.name().toStdString();
    save_artifact(editor.window->grab().toImage(), "editor-preset-form.png");
    ASSERT_TRUE(editor.click("wallpaper-preset-save-button"));
    ASSERT_TRUE(test::run_until([&] { return editor.find("wallpaper-preset") != nullptr; }));
  }
  const auto presets = environment().settings->store()->snapshot().wallpaper.presets;
  ASSERT_FALSE(presets.empty());
  EXPECT_EQ(presets.back().name, "Crimson look");

  StageEditor again(checkerboard(300, 200));
  ASSERT_TRUE(again.window);
  ASSERT_TRUE(again.click("wallpaper"));
  QComboBox* list = nullptr;
  ASSERT_TRUE(test::run_until([&] { return (list = qobject_cast<QComboBox*>(again.find("wallpaper-preset"))) != nullptr; }));
  bool listed = false;
  for (int i = 0; i < list->count(); ++i) listed = listed || list->itemText(i) == "Crimson look";
  ASSERT_TRUE(test::run_until([&] { return again.sheet_in_place(); }));
  save_artifact(again.window->grab().toImage(), "editor-preset-listed.png");
  EXPECT_TRUE(listed) << "the saved preset is not in the list";
}

// A name typed right after pressing Save goes into the name field: its
// letters ("Road trip" holds the rectangle, circle, arrow, pen and text
// keys) pick no tool and do not close the sheet.
TEST(EditorStage, ANameTypedRightAfterSaveNamesThePreset) {
  StageEditor editor(checkerboard(300, 200));
  ASSERT_TRUE(editor.window);
  actions::bind_editor_keys(editor.context);
  editor.window->show();
  editor.window->activateWindow();
  ASSERT_TRUE(test::run_until([&] { return QApplication::activeWindow() == editor.window; }));
  ASSERT_TRUE(editor.click("wallpaper"));
  ASSERT_TRUE(editor.click("wallpaper-preset-save"));
  ASSERT_TRUE(test::run_until([&] { return editor.find("wallpaper-preset-name") != nullptr; }));
  // Keys go where the focus is, as on the desktop.
  const auto type = [&](auto&& send) {
    QWidget* focused = QApplication::focusWidget();
    send(focused && editor.window->isAncestorOf(focused) ? focused : editor.window);
  };
  type([](QWidget* target) { QTest::keyClicks(target, "Road trip"); });
  type([](QWidget* target) { QTest::keyClick(target, Qt::Key_Return); });
  EXPECT_EQ(editor.window->state().tool, EditorTool::Wallpaper);
  ASSERT_TRUE(test::run_until([&] { return editor.find("wallpaper-preset") != nullptr; }));
  const auto presets = environment().settings->store()->snapshot().wallpaper.presets;
  ASSERT_FALSE(presets.empty());
  EXPECT_EQ(presets.back().name, "Road trip");
}

// Stage jobs wait before composing until released, however the test ends.
struct HeldStageJobs {
  HeldStageJobs() { window::stage_job_gate().hold(); }
  ~HeldStageJobs() { window::stage_job_gate().release(); }
  HeldStageJobs(const HeldStageJobs&) = delete;
  HeldStageJobs& operator=(const HeldStageJobs&) = delete;
};

TEST(EditorStage, TheDesktopWallpaperBecomesTheBackdrop) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs the test desktop's X display (scripts/test)";
  const test::RootPixmap wallpaper([](int, int) { return 0x1e9e5au; });  // a green no theme uses
  environment();
  // A custom image background too: its tile gets a picture of its own.
  QImage custom(300, 200, QImage::Format_RGB32);
  custom.fill(QColor(240, 200, 20));
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(custom.save(&buffer, "PNG"));
  const std::string custom_url = "data:image/png;base64," + png.toBase64().toStdString();
  environment().settings->store()->update([&](config::SettingsConfig& c) {
    c.wallpaper.custom_backgrounds.push_back({"custom-yellow", config::ImageBackgroundData{custom_url}});
  });
  auto daemon = app::create_daemon_client(environment().settings, std::make_shared<intents::DesktopIconHider>(),
                                          test::builtProgram("marvokel-daemon"));
  ASSERT_TRUE(daemon->ensure_started());
  {
    StageEditor editor(checkerboard(400, 300), daemon);
    ASSERT_TRUE(editor.window);
    ASSERT_TRUE(editor.click("wallpaper"));
    // The tile shows the wallpaper once the daemon answered.
    ASSERT_TRUE(test::run_until([&] { return editor.window->state().desktop_thumbnail_state == ThumbnailState::Loaded; }, 20s));
    ASSERT_TRUE(test::run_until([&] {
      const auto& thumbnails = editor.window->state().background_thumbnails;
      const auto it = thumbnails.find(custom_url);
      return it != thumbnails.end() && it->second.state == ThumbnailState::Loaded;
    }));
    ASSERT_TRUE(test::run_until([&] { return editor.sheet_in_place(); }));
    save_artifact(editor.window->grab().toImage(), "editor-sheet-thumbnails.png");
    // Its picture shows around the image at once, while the stage job is
    // held back.
    std::optional<HeldStageJobs> held(std::in_place);
    ASSERT_TRUE(editor.click("wallpaper-desktop"));
    ASSERT_TRUE(test::run_until([&] {
      const auto& s = editor.window->state();
      return s.wallpaper.background_image.has_value() && s.stage_job_running && s.desktop_wallpaper_image;
    }, 20s));
    QApplication::processEvents();
    EXPECT_EQ(editor.window->canvas()->state().stage_raster, nullptr);
    const QImage meanwhile = editor.grab_stage();
    save_artifact(meanwhile, "editor-stage-desktop-wallpaper-before-its-stage.png");
    const QColor stand_in = meanwhile.pixelColor(editor.on_stage(QPointF(-25, 150)).toPoint());
    EXPECT_LE(channel_distance(stand_in, QColor(0x1e, 0x9e, 0x5a)), 16) << stand_in.name().toStdString();
    held.reset();
    ASSERT_TRUE(test::run_until([&] {
      return editor.window->state().wallpaper.background_image.has_value() && editor.window->canvas()->state().layered_stage;
    }, 20s));
    QApplication::processEvents();
    const QImage shown = editor.grab_stage();
    save_artifact(shown, "editor-stage-desktop-wallpaper.png");
    const QColor backdrop = shown.pixelColor(editor.on_stage(QPointF(-25, 150)).toPoint());
    EXPECT_LE(channel_distance(backdrop, QColor(0x1e, 0x9e, 0x5a)), 16) << backdrop.name().toStdString();

    // The chosen tile: the desktop's, then the custom picture's alone.
    const auto chosen = [&](const char* id) {
      auto* tile = qobject_cast<background_controls::Tile*>(editor.find(id));
      return tile && tile->selected();
    };
    EXPECT_TRUE(test::run_until([&] { return chosen("wallpaper-desktop"); }));
    EXPECT_FALSE(chosen("custom-image-0"));
    ASSERT_TRUE(editor.click("custom-image-0"));
    EXPECT_TRUE(test::run_until([&] { return chosen("custom-image-0") && !chosen("wallpaper-desktop"); }));
  }
  daemon->shutdown();
}

// The background editor's image form holds what it always holds: the pick
// zone, and once an image is chosen the "Change" row; the desktop's picture
// is the sheet's own tile, not a control of the form.
TEST(EditorStage, TheBackgroundEditorsImageFormHasItsPickZoneAndNoDesktopButton) {
  environment();
  StageEditor editor(checkerboard(400, 300));
  ASSERT_TRUE(editor.window);
  ASSERT_TRUE(editor.click("wallpaper"));
  ASSERT_TRUE(editor.click("wallpaper-add-background"));
  ASSERT_TRUE(editor.click("wallpaper-editor-tab-Image"));
  QApplication::processEvents();
  EXPECT_NE(editor.find("wallpaper-editor-pick-image"), nullptr);
  EXPECT_EQ(editor.window->findChild<QWidget*>("wallpaper-editor-change-image"), nullptr) << "no image chosen yet";
  EXPECT_EQ(editor.window->findChild<QWidget*>("wallpaper-editor-desktop"), nullptr);
  ASSERT_TRUE(test::run_until([&] { return editor.sheet_in_place(); }));
  QApplication::processEvents();
  save_artifact(editor.window->grab().toImage(), "editor-background-editor-image-form.png");
}

// GNOME's setting names a picture whose download was cut short: the daemon
// sends its path (its header reads as a picture), but it does not decode.
// The desktop tile says it is unavailable and nothing takes the picture.
TEST(EditorStage, ADesktopWallpaperThatDoesNotDecodeIsNotTaken) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs the test desktop's X display (scripts/test)";
  environment();
  test::TempTree folder;
  const fs::path whole = folder / "whole.png";
  ASSERT_TRUE(test::make_media(whole, "-f lavfi -i testsrc2=s=1280x720 -frames:v 1"));
  const fs::path cut = folder / "wallpaper.png";
  ASSERT_TRUE(write_text(cut, test::read_or_fail(whole).substr(0, 100)));
  const test::ScopedEnv session{"XDG_CURRENT_DESKTOP", std::string("GNOME")};
  const test::GnomeSettings desktop("file://" + cut.string());
  auto daemon = app::create_daemon_client(environment().settings, std::make_shared<intents::DesktopIconHider>(),
                                          test::builtProgram("marvokel-daemon"));
  ASSERT_TRUE(daemon->ensure_started());
  {
    StageEditor editor(checkerboard(400, 300), daemon);
    ASSERT_TRUE(editor.window);
    auto& s = editor.window->state();
    ASSERT_TRUE(editor.click("wallpaper"));
    ASSERT_TRUE(test::run_until([&] { return s.desktop_thumbnail_state == ThumbnailState::Failed; }, 20s));
    QApplication::processEvents();
    EXPECT_NE(editor.find("wallpaper-desktop"), nullptr);
    EXPECT_FALSE(s.desktop_wallpaper_image);
    EXPECT_FALSE(s.wallpaper.background_image);
    ASSERT_TRUE(test::run_until([&] { return editor.sheet_in_place(); }));
    QApplication::processEvents();
    save_artifact(editor.window->grab().toImage(), "editor-sheet-desktop-wallpaper-unavailable.png");
  }
  daemon->shutdown();
}

// Drag with the left button from one image point to another, on the stage.
void drag_on_stage(const StageEditor& editor, QPointF from_image, QPointF to_image) {
  QWidget* stage = editor.stage();
  const QPoint from = editor.on_stage(from_image).toPoint();
  const QPoint to = editor.on_stage(to_image).toPoint();
  QTest::mousePress(stage, Qt::LeftButton, {}, from);
  QTest::mouseMove(stage, (from + to) / 2);
  QTest::mouseMove(stage, to);
  QTest::mouseRelease(stage, Qt::LeftButton, {}, to);
}

// Crimson wallpaper where the backdrop belongs, not the stage colour.
::testing::AssertionResult shows_backdrop(const StageEditor& editor, const QImage& shown, QPointF image_point) {
  const QColor c = shown.pixelColor(editor.on_stage(image_point).toPoint());
  if (channel_distance(c, editor.window->canvas()->colors().stage) > 40 && c.red() > c.blue() + 40)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "no backdrop at image point (" << image_point.x() << ", " << image_point.y()
                                       << "): " << c.name().toStdString();
}

TEST(EditorStage, TheBackdropIsRenderedOnceWhileAnnotationsAndTheLookAroundTheImageChange) {
  StageEditor editor(checkerboard(400, 300));
  ASSERT_TRUE(editor.window);
  auto& s = editor.window->state();
  ASSERT_TRUE(editor.click("wallpaper"));
  ASSERT_TRUE(editor.click("wallpaper-builtin-crimson-wave"));
  ASSERT_TRUE(test::run_until([&] {
    return editor.window->canvas()->state().layered_stage && !s.stage_job_running && s.stage.backdrop;
  }, 20s)) << "the composed stage never arrived";
  const auto renders = window::backdrop_render_count();
  const auto stage_before = s.stage.raster;
  QApplication::processEvents();
  save_artifact(editor.grab_stage(), "editor-stage-backdrop-before-annotation.png");

  // A rectangle drawn with the mouse: the stage is not made again.
  ASSERT_TRUE(editor.click("rectangle"));
  drag_on_stage(editor, QPointF(60, 60), QPointF(240, 200));
  ASSERT_EQ(s.annotations().size(), 1u);
  QTest::keyClick(editor.window, Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_FALSE(s.stage_job_running);
  EXPECT_EQ(s.stage.raster, stage_before) << "drawing an annotation composed the stage again";
  EXPECT_EQ(window::backdrop_render_count(), renders) << "drawing an annotation rendered the backdrop again";
  QImage shown = editor.grab_stage();
  save_artifact(shown, "editor-stage-backdrop-after-annotation.png");
  EXPECT_TRUE(shows_backdrop(editor, shown, QPointF(-25, 150)));
  const QColor stroke(QString::fromStdString(s.style.color));
  const QColor edge = shown.pixelColor(editor.on_stage(QPointF(150, 60)).toPoint());
  EXPECT_LE(channel_distance(edge, stroke), 40) << "the rectangle's top edge shows " << edge.name().toStdString();

  // Rounder corners: a new stage on the same backdrop.
  ASSERT_TRUE(editor.click("wallpaper"));
  QWidget* corners = nullptr;
  ASSERT_TRUE(test::run_until([&] { return (corners = editor.find("wallpaper-corners")) != nullptr; }));
  QTest::mouseClick(corners, Qt::LeftButton, {}, QPoint(2, corners->height() / 2));
  QTest::keyClick(corners, Qt::Key_End);
  ASSERT_GT(s.wallpaper.corners, 0);
  const auto& shown_state = editor.window->canvas()->state();
  ASSERT_TRUE(test::run_until([&] {
    return !s.stage_job_running && s.stage.raster && s.stage.raster != stage_before && s.stage.applied &&
           s.stage.applied->wallpaper.corners == s.wallpaper.corners && shown_state.stage_raster == s.stage.raster;
  }, 20s)) << "the stage with rounder corners never arrived";
  EXPECT_EQ(window::backdrop_render_count(), renders) << "the corners rendered the backdrop again";
  // The screenshot is drawn by the canvas between the stage and its corner
  // pieces, not composed into the stage.
  EXPECT_FALSE(shown_state.layered_stage);
  EXPECT_EQ(shown_state.stage_tiles.size(), 4u);
  QApplication::processEvents();
  shown = editor.grab_stage();
  save_artifact(shown, "editor-stage-backdrop-rounded.png");
  EXPECT_TRUE(shows_backdrop(editor, shown, QPointF(-25, 150)));
  // The image's corner is rounded off: the backdrop shows there now, and
  // the image, with the rectangle on it, in the middle.
  EXPECT_TRUE(shows_backdrop(editor, shown, QPointF(2, 2)));
  EXPECT_LE(channel_distance(shown.pixelColor(editor.on_stage(QPointF(300, 250)).toPoint()), QColor(40, 90, 160)), 8);
  EXPECT_LE(channel_distance(shown.pixelColor(editor.on_stage(QPointF(150, 60)).toPoint()), stroke), 40);

  // Closing the window lets the backdrop go.
  ASSERT_TRUE(s.stage.backdrop);
  const std::weak_ptr<const QImage> backdrop = s.stage.backdrop->image;
  QPointer<EditorWindow> open(editor.window);
  editor.window->close();
  QApplication::processEvents();
  editor.window = open.data();  // none once the closed window is deleted
  EXPECT_TRUE(backdrop.expired()) << "the closed editor still holds its backdrop";
}

// Bands 500 rows high in turn green, blue and light grey: a piece of the
// stage shown a few rows off shows the wrong band next to a band's edge.
QColor band_colour(int row) {
  const QColor colours[3] = {QColor(30, 200, 30), QColor(30, 30, 220), QColor(235, 235, 235)};
  return colours[(row / 500) % 3];
}

QImage banded(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  QPainter painter(&image);
  for (int y = 0; y < height; y += 500) painter.fillRect(0, y, width, 500, band_colour(y));
  return image;
}

TEST(EditorStage, ATallScreenshotOnABackdropShowsWholeFromTopToBottom) {
  // The height a scroll capture of a long page makes.
  StageEditor editor(banded(1920, 20000));
  ASSERT_TRUE(editor.window);
  auto& s = editor.window->state();
  ASSERT_TRUE(editor.click("wallpaper"));
  ASSERT_TRUE(editor.click("wallpaper-builtin-crimson-wave"));
  const auto& shown_state = editor.window->canvas()->state();
  ASSERT_TRUE(test::run_until([&] { return shown_state.layered_stage && !s.stage_job_running; }, 120s))
      << "the composed stage never arrived";
  // Taller than the largest image the screen takes: it reaches the canvas
  // as tiles.
  EXPECT_EQ(shown_state.stage_raster, nullptr);
  EXPECT_EQ(shown_state.stage_tiles.size(), 3u);
  ASSERT_TRUE(editor.click("wallpaper-sheet-close"));
  ASSERT_TRUE(editor.click("zoom-reset"));
  ASSERT_EQ(s.zoom, 1.0f);

  auto* canvas = editor.window->canvas();
  QWidget* view = canvas->viewport();
  // Scrolls the point into view and reads what the stage shows there.
  const auto seen = [&](QPointF image_point, const char* name = nullptr) {
    view->grab();  // a paint records where the image is now
    const QPointF at = editor.on_stage(image_point);
    canvas->ensureVisible(int(at.x()), int(at.y()), 60, 60);
    QApplication::processEvents();
    const QImage grab = view->grab().toImage();
    if (name) save_artifact(grab, name);
    return grab.pixelColor(editor.stage()->mapTo(view, editor.on_stage(image_point)).toPoint());
  };
  struct Point {
    double x, y;
  };
  // Both sides of every band edge near the tiles' seams and the ends.
  const Point rows[] = {{200, 5}, {200, 499}, {200, 501}, {900, 8001}, {900, 8140}, {900, 8145}, {900, 8499},
                        {900, 8501}, {1800, 16330}, {1800, 16338}, {1800, 16499}, {1800, 16501}, {200, 19499},
                        {200, 19501}, {200, 19995}};
  for (const auto& p : rows) {
    const QColor c = seen(QPointF(p.x, p.y));
    EXPECT_LE(channel_distance(c, band_colour(int(p.y))), 8)
        << "image row " << p.y << " shows " << c.name().toStdString();
  }
  // The backdrop beside the top and around the bottom.
  const auto backdrop_at = [&](QPointF image_point, const char* name) {
    const QColor c = seen(image_point, name);
    EXPECT_GT(channel_distance(c, canvas->colors().stage), 40) << name;
    EXPECT_GT(c.red(), c.blue() + 40) << name << ": " << c.name().toStdString();
  };
  backdrop_at(QPointF(-25, 10), "editor-stage-tall-top.png");
  backdrop_at(QPointF(960, 20025), "editor-stage-tall-bottom.png");
  backdrop_at(QPointF(1945, 19990), "editor-stage-tall-bottom-right.png");
}

// Moves a slider of the sheet to its far end with the keyboard.
::testing::AssertionResult slide_to_end(const StageEditor& editor, const QString& name) {
  QWidget* slider = nullptr;
  test::run_until([&] { return (slider = editor.find(name)) != nullptr; });
  if (!slider) return ::testing::AssertionFailure() << "no visible " << name.toStdString();
  QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(2, slider->height() / 2));
  QTest::keyClick(slider, Qt::Key_End);
  return ::testing::AssertionSuccess();
}

TEST(EditorStage, WhileAStageIsMadeTheWallpaperAlreadyShowsAroundTheImage) {
  StageEditor editor(checkerboard(400, 300));
  ASSERT_TRUE(editor.window);
  auto& s = editor.window->state();
  const auto& shown_state = editor.window->canvas()->state();
  // Without a backdrop the image sits on the theme's background colour.
  QApplication::processEvents();
  const QColor theme_background = theme::current_palette(editor.context.theme).qcolor(theme::Palette::kBackground);
  EXPECT_EQ(editor.grab_stage().pixelColor(editor.on_stage(QPointF(-20, 150)).toPoint()), theme_background);
  ASSERT_TRUE(editor.click("wallpaper"));
  ASSERT_TRUE(test::run_until([&] { return editor.sheet_in_place(); }));

  // A wallpaper chosen in the sheet shows at once, while the job that makes
  // its stage is held back.
  std::optional<HeldStageJobs> held(std::in_place);
  ASSERT_TRUE(editor.click("wallpaper-builtin-crimson-wave"));
  ASSERT_TRUE(test::run_until([&] { return s.stage_job_running && window::stage_job_gate().waiting() == 1; }));
  // Its picture is made on the pool, beside the held stage job.
  ASSERT_TRUE(test::run_until([&] { return shown_state.backdrop_stand_in != nullptr; }));
  QApplication::processEvents();
  EXPECT_EQ(shown_state.stage_raster, nullptr);
  const QImage chosen = editor.grab_stage();
  save_artifact(chosen, "editor-stage-wallpaper-before-its-stage.png");
  for (const QPointF image_point : {QPointF(-25, 150), QPointF(-25, -25), QPointF(425, 325)}) {
    EXPECT_TRUE(shows_backdrop(editor, chosen, image_point));
  }
  held.reset();
  ASSERT_TRUE(test::run_until([&] {
    return shown_state.layered_stage && !s.stage_job_running && s.stage.backdrop;
  }, 20s)) << "the composed stage never arrived";
  const std::shared_ptr<const QImage> kept = s.stage.backdrop->image;
  ASSERT_EQ(kept->size(), QSize(500, 400));

  // More padding: the job for the larger stage is held back, and meanwhile
  // the stage shows the wallpaper it had, not the stage colour.
  held.emplace();
  ASSERT_TRUE(slide_to_end(editor, "wallpaper-padding"));
  ASSERT_EQ(s.wallpaper.padding, 300);
  ASSERT_TRUE(test::run_until([&] { return s.stage_job_running && window::stage_job_gate().waiting() == 1; }));
  ASSERT_TRUE(test::run_until([&] { return editor.sheet_in_place(); }));
  QApplication::processEvents();
  EXPECT_EQ(shown_state.stage_raster, nullptr);
  EXPECT_EQ(shown_state.backdrop_stand_in, kept);
  const QImage meanwhile = editor.grab_stage();
  save_artifact(meanwhile, "editor-stage-kept-backdrop.png");
  const auto layout = editor::stage_layout(shown_state.wallpaper, {}, 400, 300, 1, std::nullopt);
  ASSERT_TRUE(layout);
  ASSERT_EQ(QSizeF(layout->width, layout->height), QSizeF(1000, 900));
  // The wallpaper keeps its shape: cut evenly at the sides to cover the
  // taller stage, and scaled up with it.
  const double scale = 400.0 / 900.0;
  const double cut = (500 - 1000 * scale) / 2;
  for (const QPointF stage_point : {QPointF(50, 50), QPointF(150, 450), QPointF(850, 750), QPointF(500, 860)}) {
    const QPointF image_point = stage_point - QPointF(layout->source_x, layout->source_y);
    const QColor shown = meanwhile.pixelColor(editor.on_stage(image_point).toPoint());
    const QColor wanted = kept->pixelColor(QPoint(int(cut + stage_point.x() * scale), int(stage_point.y() * scale)));
    EXPECT_LE(channel_distance(shown, wanted), 24)
        << "stage point (" << stage_point.x() << ", " << stage_point.y() << ") shows " << shown.name().toStdString()
        << ", the kept wallpaper " << wanted.name().toStdString();
    EXPECT_TRUE(shows_backdrop(editor, meanwhile, image_point));
  }
  // The image is shown in its place meanwhile.
  EXPECT_LE(channel_distance(meanwhile.pixelColor(editor.on_stage(QPointF(30, 10)).toPoint()), QColor(40, 90, 160)), 8);

  // Released, the larger stage arrives on a backdrop of its own size.
  held.reset();
  ASSERT_TRUE(test::run_until([&] {
    return !s.stage_job_running && s.stage.raster && s.stage.raster->pixels.size() == QSize(1000, 900) &&
           shown_state.stage_raster == s.stage.raster;
  }, 20s));
  EXPECT_EQ(shown_state.backdrop_stand_in, nullptr);
  ASSERT_TRUE(s.stage.backdrop);
  EXPECT_EQ(s.stage.backdrop->image->size(), QSize(1000, 900));
  QApplication::processEvents();
  const QImage after = editor.grab_stage();
  save_artifact(after, "editor-stage-larger-arrived.png");
  for (const QPointF image_point : {QPointF(-250, -250), QPointF(-150, 150), QPointF(550, 450)}) {
    EXPECT_TRUE(shows_backdrop(editor, after, image_point));
  }
}

std::string png_data_url(const QImage& image) {
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return "data:image/png;base64," + png.toBase64().toStdString();
}

// A custom image background chosen before any stage exists for it: the
// picture itself stands in around the image, covering the stage as the
// stage will; one that cannot be read shows a plain dark fill instead.
TEST(EditorStage, WhileAStageIsMadeACustomPictureOrItsPlainFillShowsAroundTheImage) {
  // Left half blue, right half yellow: covering keeps the halves in place.
  QImage picture(600, 300, QImage::Format_RGB32);
  picture.fill(QColor(30, 60, 200));
  {
    QPainter painter(&picture);
    painter.fillRect(300, 0, 300, 300, QColor(240, 200, 20));
  }
  const std::string readable = png_data_url(picture);
  const std::string missing = (fs::temp_directory_path() / "marvokel-no-such-background.png").string();
  const auto store = environment().settings->store();
  const auto earlier = store->snapshot().wallpaper.custom_backgrounds;
  store->update([&](config::SettingsConfig& c) {
    c.wallpaper.custom_backgrounds = {{"custom-halves", config::ImageBackgroundData{readable}},
                                      {"custom-missing", config::ImageBackgroundData{missing}}};
  });
  // The other tests of this program see their own backgrounds again.
  struct Restore {
    std::shared_ptr<config::SettingsStore> store;
    std::vector<config::CustomBackground> backgrounds;
    ~Restore() {
      store->update([&](config::SettingsConfig& c) { c.wallpaper.custom_backgrounds = backgrounds; });
    }
  } restore{store, earlier};
  StageEditor editor(checkerboard(400, 300));
  ASSERT_TRUE(editor.window);
  auto& s = editor.window->state();
  const auto& shown_state = editor.window->canvas()->state();
  ASSERT_TRUE(editor.click("wallpaper"));
  ASSERT_TRUE(test::run_until([&] { return editor.sheet_in_place(); }));
  std::optional<HeldStageJobs> held(std::in_place);

  ASSERT_TRUE(editor.click("custom-image-0"));
  ASSERT_TRUE(test::run_until([&] { return s.stage_job_running && window::stage_job_gate().waiting() == 1; }));
  ASSERT_TRUE(test::run_until([&] { return s.custom_background_images.contains("custom-halves"); }));
  ASSERT_TRUE(s.custom_background_images.at("custom-halves"));
  QApplication::processEvents();
  EXPECT_EQ(shown_state.stage_raster, nullptr);
  EXPECT_FALSE(shown_state.backdrop_solid);
  const QImage shown = editor.grab_stage();
  save_artifact(shown, "editor-stage-custom-picture-before-its-stage.png");
  // Padding 50 around 400 x 300: a 500 x 400 stage, the 2:1 picture cut at
  // both sides to cover it, so the left edge is blue, the right yellow.
  struct Case {
    QPointF image_point;
    QColor wanted;
  };
  for (const Case& c : {Case{QPointF(-40, 150), QColor(30, 60, 200)}, Case{QPointF(440, 150), QColor(240, 200, 20)},
                        Case{QPointF(-40, -40), QColor(30, 60, 200)}, Case{QPointF(440, 340), QColor(240, 200, 20)}}) {
    const QColor got = shown.pixelColor(editor.on_stage(c.image_point).toPoint());
    EXPECT_LE(channel_distance(got, c.wanted), 16)
        << "image point (" << c.image_point.x() << ", " << c.image_point.y() << "): " << got.name().toStdString();
  }
  EXPECT_LE(channel_distance(shown.pixelColor(editor.on_stage(QPointF(30, 10)).toPoint()), QColor(40, 90, 160)), 8);

  // The unreadable one, while the first stage is still held back.
  ASSERT_TRUE(editor.click("custom-image-1"));
  ASSERT_TRUE(test::run_until([&] { return s.custom_background_images.contains("custom-missing"); }));
  EXPECT_EQ(s.custom_background_images.at("custom-missing"), nullptr);
  QApplication::processEvents();
  EXPECT_EQ(shown_state.backdrop_stand_in, nullptr);
  const QImage plain = editor.grab_stage();
  save_artifact(plain, "editor-stage-missing-picture-before-its-stage.png");
  for (const QPointF image_point : {QPointF(-40, 150), QPointF(440, 340)}) {
    EXPECT_EQ(plain.pixelColor(editor.on_stage(image_point).toPoint()), QColor(0x18, 0x18, 0x1b));
  }
  held.reset();
  ASSERT_TRUE(test::run_until([&] { return !s.stage_job_running && shown_state.stage_raster != nullptr; }, 20s));

  // Closing lets the pictures go with the window's other images.
  ASSERT_FALSE(s.custom_background_images.empty());
  editor.window->close();
  EXPECT_TRUE(s.custom_background_images.empty());
  EXPECT_TRUE(s.background_image_loads.empty());
}

// A scroll capture taller than the screen takes as one image, with only
// rounded corners on a wallpaper: a blur redaction reaching from the image
// over its rounded corner onto the wallpaper blurs the wallpaper there, on
// screen as in the saved file, not the stage colour.
TEST(EditorStage, ABlurOverTheRoundedCornerOfATallScreenshotBlursTheWallpaperBeneathIt) {
  environment().settings->store()->update([](config::SettingsConfig& c) { c.editor.redact_style = "blur"; });
  StageEditor editor(banded(400, 17000));
  ASSERT_TRUE(editor.window);
  auto& s = editor.window->state();
  const auto& shown_state = editor.window->canvas()->state();
  ASSERT_TRUE(editor.click("wallpaper"));
  ASSERT_TRUE(editor.click("wallpaper-builtin-crimson-wave"));
  ASSERT_TRUE(slide_to_end(editor, "wallpaper-corners"));
  ASSERT_EQ(s.wallpaper.corners, 200);
  ASSERT_TRUE(test::run_until([&] {
    return !s.stage_job_running && s.stage.applied && s.stage.applied->wallpaper.corners == 200 &&
           shown_state.frame_layer_image;
  }, 120s)) << "the stage with its frame layer never arrived";
  // The stage comes in tiles, the screenshot stays the canvas's own between
  // them and the corner pieces, and the frame layer holds the whole picture.
  EXPECT_FALSE(shown_state.layered_stage);
  EXPECT_EQ(shown_state.stage_raster, nullptr);
  EXPECT_EQ(shown_state.backdrop_tiles.size(), 3u);
  EXPECT_EQ(shown_state.stage_tiles.size(), 4u);
  EXPECT_EQ(shown_state.frame_layer_image->pixels.size(), QSize(500, 17100));

  ASSERT_TRUE(editor.click("wallpaper-sheet-close"));
  ASSERT_TRUE(test::run_until([&] { return !editor.find("wallpaper-sheet"); }));
  ASSERT_TRUE(editor.click("zoom-reset"));
  ASSERT_EQ(s.zoom, 1.0f);
  auto* canvas = editor.window->canvas();
  QWidget* view = canvas->viewport();
  view->grab();  // a paint records where the image is now
  const QPointF corner = editor.on_stage(QPointF(0, 0));
  canvas->ensureVisible(int(corner.x()), int(corner.y()), 200, 200);
  QApplication::processEvents();
  view->grab();

  ASSERT_TRUE(editor.click("redact"));
  drag_on_stage(editor, QPointF(-48, 20), QPointF(60, 140));
  ASSERT_EQ(s.annotations().size(), 1u);
  QTest::keyClick(editor.window, Qt::Key_Escape);
  QApplication::processEvents();
  const QImage shown = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
  save_artifact(shown, "editor-stage-tall-rounded-blur.png");
  const auto seen = [&](QPointF image_point) {
    return shown.pixelColor(editor.stage()->mapTo(view, editor.on_stage(image_point)).toPoint());
  };
  // Left of the image, under the redaction: blurred wallpaper.
  const QColor beside = seen(QPointF(-40, 40));
  EXPECT_GT(channel_distance(beside, canvas->colors().stage), 40) << beside.name().toStdString();
  EXPECT_GT(beside.red(), beside.blue() + 20) << beside.name().toStdString();

  const fs::path file = environment().tree / "tall-rounded-blur.png";
  ASSERT_TRUE(editor.save_to(file));
  const QImage saved(QString::fromStdString(file.string()));
  ASSERT_EQ(saved.size(), QSize(500, 17100));
  const QColor in_file = saved.pixelColor(50 - 40, 50 + 40);
  EXPECT_LE(channel_distance(beside, in_file), 32)
      << "shown " << beside.name().toStdString() << ", saved " << in_file.name().toStdString();
}

// What tesseract reads in a picture, in lower case.
std::string read_text(const QImage& picture, const std::string& name) {
  const fs::path file = fs::path(MARVOKEL_ARTIFACTS_DIR) / name;
  fs::create_directories(file.parent_path());
  // Enlarged: tesseract reads small screen text far better at about 3x.
  EXPECT_TRUE(picture.scaled(picture.size() * 3, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                  .save(QString::fromStdString(file.string())));
  // One thread: on a busy machine its worker threads make it crawl.
  const test::ScopedEnv one_thread{"OMP_THREAD_LIMIT", "1"};
  const auto result = test::runProgram({"tesseract", file.string(), "stdout", "--psm", "6"});
  EXPECT_EQ(result.code, 0) << result.errors;
  std::string text = result.output;
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

int words_read(const std::string& text) {
  int found = 0;
  for (const char* word : {"quick", "brown", "jumps", "lazy", "dog"}) found += text.find(word) != std::string::npos;
  return found;
}

TEST(EditorStage, ABlurRedactionHidesTheTextOnScreenAndInTheSavedImage) {
  environment().settings->store()->update([](config::SettingsConfig& c) { c.editor.redact_style = "blur"; });
  const QImage picture = test::textPicture({"The quick brown fox jumps over the lazy dog"}, QSize(560, 160), 14);
  StageEditor editor(picture);
  ASSERT_TRUE(editor.window);
  ASSERT_TRUE(editor.click("zoom-reset"));
  ASSERT_EQ(editor.window->state().zoom, 1.0f);
  QApplication::processEvents();

  // The text is where it was drawn (baseline 80), and readable before.
  const QRect line(30, 60, 500, 30);
  const auto crop_on_stage = [&](const QImage& grab) {
    return grab.copy(QRect(editor.on_stage(line.topLeft()).toPoint(), line.size()));
  };
  ASSERT_GE(words_read(read_text(crop_on_stage(editor.grab_stage()), "editor-redaction-before.png")), 3)
      << "tesseract cannot read the unredacted line, so the check below would prove nothing";

  // Draw the redaction with the redact tool.
  ASSERT_TRUE(editor.click("redact"));
  QWidget* stage = editor.stage();
  const QPoint from = editor.on_stage(line.topLeft()).toPoint();
  const QPoint to = editor.on_stage(line.bottomRight()).toPoint();
  QTest::mousePress(stage, Qt::LeftButton, {}, from);
  QTest::mouseMove(stage, (from + to) / 2);
  QTest::mouseMove(stage, to);
  QTest::mouseRelease(stage, Qt::LeftButton, {}, to);
  ASSERT_EQ(editor.window->state().annotations().size(), 1u);
  // Nothing selected: the document as a whole, as after an edit is done.
  QTest::keyClick(editor.window, Qt::Key_Escape);
  QApplication::processEvents();
  const QImage shown = editor.grab_stage();
  save_artifact(shown, "editor-redaction-stage.png");
  const QImage shown_line = crop_on_stage(shown);
  EXPECT_EQ(words_read(read_text(shown_line, "editor-redaction-on-screen.png")), 0);

  const fs::path file = environment().tree / "redacted.png";
  ASSERT_TRUE(editor.save_to(file));
  const QImage saved = QImage(QString::fromStdString(file.string())).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(saved.size(), picture.size());
  const QImage saved_line = saved.copy(line);
  EXPECT_EQ(words_read(read_text(saved_line, "editor-redaction-saved.png")), 0);

  // Inside the redaction the screen shows the export's blur: no sharp text.
  const QRect inner(line.topLeft() - line.topLeft() + QPoint(2, 2), line.size() - QSize(4, 4));
  int worst = 0;
  long total = 0;
  int dark = 0;
  for (int y = inner.top(); y <= inner.bottom(); ++y) {
    for (int x = inner.left(); x <= inner.right(); ++x) {
      const int d = channel_distance(shown_line.pixelColor(x, y), saved_line.pixelColor(x, y));
      worst = std::max(worst, d);
      total += d;
      dark += shown_line.pixelColor(x, y).lightness() < 110;
    }
  }
  const double mean = double(total) / double(inner.width() * inner.height());
  EXPECT_LE(mean, 3.0);
  EXPECT_LE(worst, 24);
  EXPECT_EQ(dark, 0) << "sharp glyph pixels show through the blur";
}


// Files dragged from a file manager: the canvas area takes the drag, marks
// the edge nearest the pointer and attaches a dropped image there; other
// files attach nothing. "Remove attached images" in the sheet takes them away.
TEST(EditorStage, ADroppedImageIsAttachedAtTheEdgeAndRemovedFromTheSheet) {
  StageEditor editor(checkerboard(400, 300));
  ASSERT_TRUE(editor.window);
  auto& s = editor.window->state();
  test::TempTree files;
  QImage green(120, 80, QImage::Format_RGB32);
  green.fill(QColor(0, 200, 0));
  ASSERT_TRUE(green.save(QString::fromStdString((files / "beside.PNG").string()), "PNG"));
  ASSERT_TRUE(write_text(files / "notes.txt", "not an image"));
  QWidget* area = editor.find("canvas-area");
  ASSERT_TRUE(area);
  const auto greens = [&] {
    const QImage shown = editor.window->grab().toImage();
    int n = 0;
    for (int y = 0; y < shown.height(); y += 2)
      for (int x = 0; x < shown.width(); x += 2)
        if (channel_distance(shown.pixelColor(x, y), QColor(0, 200, 0)) < 12) ++n;
    return n;
  };
  ASSERT_EQ(greens(), 0);

  // Drags the files to 10 % of the area's width, half its height, then drops.
  const auto drag_and_drop = [&](std::vector<fs::path> paths) {
    QMimeData mime;
    QList<QUrl> urls;
    for (const auto& p : paths) urls.push_back(QUrl::fromLocalFile(QString::fromStdString(p.string())));
    mime.setUrls(urls);
    const QPointF at(area->width() * 0.1, area->height() * 0.5);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area, &enter);
    QDragMoveEvent move(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area, &move);
    const std::optional<AttachEdge> pending = s.pending_attach_edge;
    const bool marked = editor.find("attach-edge-marker") != nullptr;
    if (marked) save_artifact(editor.window->grab().toImage(), "editor-attach-drag.png");
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area, &drop);
    return std::pair{pending, marked};
  };

  const auto [text_edge, text_marked] = drag_and_drop({files / "notes.txt"});
  EXPECT_EQ(text_edge, std::nullopt);
  EXPECT_FALSE(text_marked);
  QApplication::processEvents();
  EXPECT_TRUE(s.layers.empty());

  const auto [edge, marked] = drag_and_drop({files / "notes.txt", files / "beside.PNG"});
  EXPECT_EQ(edge, AttachEdge::Left);
  EXPECT_TRUE(marked);
  ASSERT_TRUE(test::run_until([&] { return !s.layers.empty(); }, 10s));
  ASSERT_EQ(s.layers.size(), 1u);
  EXPECT_EQ(s.layers[0].edge, AttachEdge::Left);
  EXPECT_EQ(s.layers[0].natural_width, 120);
  EXPECT_EQ(s.layers[0].natural_height, 80);
  EXPECT_TRUE(s.layers[0].image_url.starts_with("data:image/png;base64,"));
  EXPECT_FALSE(s.pending_attach_edge.has_value());
  EXPECT_FALSE(editor.find("attach-edge-marker"));
  // The attached image shows left of the screenshot.
  ASSERT_TRUE(test::run_until([&] { return greens() > 200; }, 10s));
  const QImage attached = editor.window->grab().toImage();
  save_artifact(attached, "editor-attached-left.png");
  const QRectF shot = *editor.window->canvas()->image_bounds();
  int greens_left = 0, greens_right = 0;
  for (int y = 0; y < attached.height(); y += 2)
    for (int x = 0; x < attached.width(); x += 2)
      if (channel_distance(attached.pixelColor(x, y), QColor(0, 200, 0)) < 12) ++(x < shot.left() ? greens_left : greens_right);
  EXPECT_GT(greens_left, 200);
  EXPECT_EQ(greens_right, 0);

  ASSERT_TRUE(editor.click("wallpaper"));
  ASSERT_TRUE(test::run_until([&] { return editor.sheet_in_place(); }));
  save_artifact(editor.window->grab().toImage(), "editor-sheet-remove-layers.png");
  ASSERT_TRUE(editor.click("wallpaper-remove-layers"));
  ASSERT_TRUE(test::run_until([&] { return s.layers.empty(); }));
  ASSERT_TRUE(test::run_until([&] { return greens() == 0; }, 10s));
  EXPECT_FALSE(editor.find("wallpaper-remove-layers"));
}

// A window shot with desktop round it, the window off centre: Balance in the
// sheet cuts the surround down to 10 pixels round the window, on the stage
// and in the saved file alike.
// The Balance switch stands out from the sheet in both appearances: its knob
// and its outline differ clearly from the panel behind them.
TEST(EditorStage, TheBalanceSwitchIsPlainToSeeInBothAppearances) {
  for (const auto& [appearance, name] :
       {std::pair{theme::kDark, "dark"}, std::pair{theme::kLight, "light"}}) {
    SCOPED_TRACE(name);
    StageEditor editor(checkerboard(300, 200), nullptr, appearance);
    ASSERT_TRUE(editor.window);
    ASSERT_TRUE(editor.click("wallpaper"));
    ASSERT_TRUE(test::run_until([&] { return editor.sheet_in_place(); }));
    QWidget* balance = editor.find("wallpaper-balance");
    ASSERT_TRUE(balance);
    const QImage shown = balance->grab().toImage();
    const QColor panel = balance->parentWidget()->grab().toImage().pixelColor(0, 0);
    int distinct = 0;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x)
        if (channel_distance(shown.pixelColor(x, y), panel) > 60) ++distinct;
    EXPECT_GT(distinct, shown.width() * shown.height() / 8) << "the switch melts into the panel";
    save_artifact(editor.find("wallpaper-sheet")->grab().toImage(), std::string("editor-sheet-balance-") + name + ".png");
  }
}

double luminance(QColor c) {
  const auto channel = [](int v) {
    const double s = v / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

// The most frequent colour inside `rect` of a grab (the background there),
// the pixel farthest from it in luminance (the icon or text on it) and their
// contrast.
struct AreaReading {
  QColor background;
  QColor ink;
  double contrast = 1;
};
AreaReading read_area(const QImage& grab, const QRect& rect) {
  std::map<QRgb, int> counts;
  const QRect inside = rect.intersected(grab.rect());
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x) ++counts[grab.pixel(x, y) | 0xFF000000u];
  AreaReading reading;
  if (counts.empty()) return reading;
  reading.background = QColor(
      std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first);
  reading.ink = reading.background;
  const double lb = luminance(reading.background);
  for (const auto& [colour, count] : counts) {
    const double lt = luminance(QColor(colour));
    const double contrast = (std::max(lb, lt) + 0.05) / (std::min(lb, lt) + 0.05);
    if (contrast > reading.contrast) {
      reading.contrast = contrast;
      reading.ink = QColor(colour);
    }
  }
  return reading;
}

// Light and dark in both directions, switched as the Settings window switches
// it while the editor is open with its wallpaper sheet: the title bar, the
// tool buttons' icons, the zoom control, the canvas surround and the sheet
// read as in an editor opened in the new appearance, and the tool, the zoom
// and the sheet's place stay.
TEST(EditorStage, AnAppearanceSwitchRestylesTheOpenEditor) {
  struct Area {
    const char* id;
    double min_contrast;     // of the icon or text on the background
    bool appearance_coloured;  // else an accent colour in both
  };
  const std::vector<Area> areas{{"editor-title-bar", 0, true}, {"pen", 3, true},          {"rectangle", 3, true},
                                {"wallpaper", 3, false},       {"zoom-out", 3, true},     {"editor-stage", 0, true},
                                {"wallpaper-sheet", 4.5, true}};
  const auto store = environment().settings->store();
  const std::string mode_before = store->snapshot().appearance.mode;
  const auto readings = [&](StageEditor& editor, const std::string& artifact) {
    // Once the sheet shows its tiles again (parts it rebuilds show a turn of
    // the event loop later).
    QApplication::processEvents();  // the posted appearance change
    QImage grab;
    EXPECT_TRUE(test::run_until([&] {
      QWidget* tile = editor.find("wallpaper-builtin-crimson-wave");
      QWidget* sheet = editor.find("wallpaper-sheet");
      if (!tile || !sheet || tile->height() == 0) return false;
      grab = editor.window->grab().toImage().convertToFormat(QImage::Format_RGB32);
      const QColor at_tile = grab.pixelColor(tile->mapTo(editor.window, tile->rect().center()));
      const QColor panel = grab.pixelColor(sheet->mapTo(editor.window, QPoint(sheet->width() / 2, 2)));
      return channel_distance(at_tile, panel) > 40;
    })) << "the sheet's tiles do not show";
    save_artifact(grab, artifact);
    std::map<std::string, AreaReading> out;
    for (const Area& area : areas) {
      QWidget* part = editor.find(QString::fromLatin1(area.id));
      EXPECT_TRUE(part) << area.id;
      if (part) out[area.id] = read_area(grab, QRect(part->mapTo(editor.window, QPoint(0, 0)), part->size()));
    }
    return out;
  };
  const auto open_on_sheet = [&](StageEditor& editor) {
    ASSERT_TRUE(editor.window);
    ASSERT_TRUE(editor.click("wallpaper"));
    ASSERT_TRUE(test::run_until([&] { return editor.sheet_in_place(); }));
  };
  for (const auto& [from, to] : {std::pair{"dark", "light"}, std::pair{"light", "dark"}}) {
    SCOPED_TRACE(std::string(from) + " to " + to);
    const bool light = std::string_view(to) == "light";
    store->update([&](config::SettingsConfig& c) { c.appearance.mode = from; });
    std::map<std::string, AreaReading> switched;
    {
      StageEditor editor(checkerboard(300, 200), nullptr, light ? theme::kDark : theme::kLight);
      open_on_sheet(editor);
      const float zoom = editor.window->state().zoom;
      config::SettingsConfig copy = store->snapshot();
      state::change_setting([&](config::SettingsConfig& c) { c.appearance.mode = to; }, copy, editor.context);
      ASSERT_EQ(theme::current_mode(editor.context.theme), light ? theme::kLight : theme::kDark);
      switched = readings(editor, std::string("editor-switched-to-") + to + ".png");
      EXPECT_EQ(editor.window->state().tool, EditorTool::Wallpaper);
      EXPECT_FLOAT_EQ(editor.window->state().zoom, zoom);
      EXPECT_TRUE(editor.sheet_in_place()) << "the sheet slid in again";
    }
    // An editor opened in the new appearance, for comparison.
    StageEditor fresh(checkerboard(300, 200), nullptr, light ? theme::kLight : theme::kDark);
    open_on_sheet(fresh);
    const auto opened = readings(fresh, std::string("editor-opened-") + to + ".png");
    for (const Area& area : areas) {
      const AreaReading& a = switched[area.id];
      const AreaReading& b = opened.at(area.id);
      EXPECT_LE(channel_distance(a.background, b.background), 8)
          << area.id << ": " << a.background.name().toStdString() << " after the switch, "
          << b.background.name().toStdString() << " when opened so";
      EXPECT_LE(channel_distance(a.ink, b.ink), 24)
          << area.id << ": ink " << a.ink.name().toStdString() << " after the switch, " << b.ink.name().toStdString()
          << " when opened so";
      if (area.appearance_coloured) {
        EXPECT_EQ(luminance(a.background) > 0.5, light) << area.id << " " << a.background.name().toStdString();
      }
      EXPECT_GE(a.contrast, area.min_contrast) << area.id;
    }
  }
  store->update([&](config::SettingsConfig& c) { c.appearance.mode = mode_before; });
}

TEST(EditorStage, BalanceTrimsTheSurroundOnTheStageAndInTheSavedImage) {
  const QColor frame(220, 40, 40), content(250, 250, 250);
  QImage shot(400, 300, QImage::Format_RGBA8888);
  shot.fill(Qt::white);
  {
    QPainter painter(&shot);
    painter.fillRect(QRect(50, 30, 200, 100), frame);
    painter.fillRect(QRect(60, 60, 180, 60), content);
  }
  StageEditor editor(shot);
  ASSERT_TRUE(editor.window);
  ASSERT_TRUE(editor.click("wallpaper"));
  ASSERT_TRUE(test::run_until([&] { return editor.sheet_in_place(); }));
  ASSERT_TRUE(editor.click("wallpaper-balance"));
  ASSERT_TRUE(editor.window->state().wallpaper.balance);
  EXPECT_EQ(editor.window->state().balance_margins, (BalanceMargins{40, 20, 140, 160}));
  ASSERT_TRUE(test::run_until([&] {
    const auto& shown = editor.window->canvas()->state();
    return shown.layered_stage && shown.stage_raster;
  }, 20s));
  EXPECT_EQ(editor.window->canvas()->state().stage_raster->pixels.size(), QSize(220, 120));
  QApplication::processEvents();
  const QImage shown = editor.grab_stage();
  save_artifact(shown, "editor-stage-balance.png");
  const auto at = [&](double x, double y) { return shown.pixelColor(editor.on_stage(QPointF(x, y)).toPoint()); };
  EXPECT_LE(channel_distance(at(52, 32), frame), 8);
  EXPECT_LE(channel_distance(at(247, 127), frame), 8);
  EXPECT_LE(channel_distance(at(150, 90), content), 8);
  EXPECT_LE(channel_distance(at(45, 25), Qt::white), 8);  // the 10 pixels kept round the window
  EXPECT_LE(channel_distance(at(255, 135), Qt::white), 8);

  test::TempTree out;
  const fs::path file = out / "balanced.png";
  ASSERT_TRUE(editor.save_to(file));
  const QImage saved(QString::fromStdString(file.string()));
  ASSERT_EQ(saved.size(), QSize(220, 120));
  EXPECT_EQ(saved.pixelColor(10, 10), frame);
  EXPECT_EQ(saved.pixelColor(5, 5), QColor(Qt::white));
  EXPECT_EQ(saved.pixelColor(100, 60), content);
}

}  // namespace
}  // namespace marvokel::editor
