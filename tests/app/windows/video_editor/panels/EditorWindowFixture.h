#pragma once

// The live editor window on the test desktop for the panel, import, data
// editor and drawing tests: opened as the app opens it, its controls found by
// their ids and driven with real mouse and key events.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

#include <filesystem>
#include <fstream>

#include "app/config/SettingsConfig.h"
#include "app/config/SettingsHandle.h"
#include "app/config/SettingsStore.h"
#include "app/config/SettingsWriter.h"
#include "app/editor/wallpaper_svg/BuiltinWallpapers.h"
#include "app/editor/wallpaper_svg/WallpaperRaster.h"
#include "app/history_store/HistoryFile.h"
#include "app/history_store/HistoryStore.h"
#include "app/state/AppContext.h"
#include "app/theme/Appearance.h"
#include "app/theme/Theme.h"
#include "app/windows/registry/WindowRegistry.h"
#include "app/windows/video_editor/VideoEditorWindow.h"
#include "app/windows/video_editor/model/StateFile.h"
#include "app/windows/video_editor/EditorAppContext.h"
#include "app/windows/video_editor/SaveDialogAnswer.h"
#include "common/files/FileIo.h"
#include "support/CommandOutput.h"
#include "support/MediaFixtures.h"
#include "support/QtApp.h"
#include "support/QtWait.h"
#include "support/ScopedEnv.h"
#include "support/TempTree.h"

namespace marvokel::video_editor::window_test {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::chrono::milliseconds kLong{30000};

// A pointer track: the pointer rests in the middle of the frame, clicks there
// at 1 s and again at 1.2 s.
constexpr const char* kCursorJson = R"({"recordingArea": {"width": 320, "height": 240},
 "events": [
  {"timestamp": 0, "x": 0.5, "y": 0.5, "type": "move"},
  {"timestamp": 0.5, "x": 0.5, "y": 0.5, "type": "move"},
  {"timestamp": 1.0, "x": 0.5, "y": 0.5, "type": "down", "button": "left"},
  {"timestamp": 1.05, "x": 0.5, "y": 0.5, "type": "up", "button": "left"},
  {"timestamp": 1.2, "x": 0.52, "y": 0.5, "type": "down", "button": "left"},
  {"timestamp": 1.25, "x": 0.52, "y": 0.5, "type": "up", "button": "left"},
  {"timestamp": 3.0, "x": 0.5, "y": 0.5, "type": "move"}],
 "meta": {"startTime": "2026-01-01T00:00:00Z", "duration": 3, "sampleRate": 60}})";

inline fs::path artifacts_dir() {
  const fs::path folder = fs::path(MARVOKEL_BIN_DIR).parent_path() / "artifacts";
  fs::create_directories(folder);
  return folder;
}

// The visible widget of that id: panels are rebuilt, and the old one stays
// hidden until it is deleted.
template <typename T = QWidget>
T* find(QWidget* root, const QString& id) {
  for (T* widget : root->findChildren<T*>(id)) {
    if (widget->isVisible()) return widget;
  }
  return nullptr;
}

// Lets queued renders and deletions run.
inline void settle() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

inline void click(QWidget* widget) {
  ASSERT_NE(widget, nullptr);
  QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
  settle();
}

// Opens the select with a click and picks the entry with that label with
// the keys.
inline void choose(QComboBox* select, const QString& label) {
  ASSERT_NE(select, nullptr);
  const int row = select->findText(label);
  ASSERT_GE(row, 0) << label.toStdString();
  QTest::mouseClick(select, Qt::LeftButton, Qt::NoModifier, select->rect().center());
  QAbstractItemView* list = select->view();
  ASSERT_TRUE(test::run_until([&] { return list->isVisible(); }));
  QTest::keyClick(list, Qt::Key_Home);
  for (int i = 0; i < row; ++i) QTest::keyClick(list, Qt::Key_Down);
  QTest::keyClick(list, Qt::Key_Return);
  settle();
}

// Drags a slider's handle to the place of `fraction` of its range.
inline void drag_slider(QSlider* slider, double fraction) {
  ASSERT_NE(slider, nullptr);
  QStyleOptionSlider option;
  option.initFrom(slider);
  option.orientation = slider->orientation();
  option.minimum = slider->minimum();
  option.maximum = slider->maximum();
  option.sliderPosition = slider->value();
  option.sliderValue = slider->value();
  const QRect handle = slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
  const QRect groove = slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, slider);
  const int span = groove.width() - handle.width();
  const QPoint target(groove.left() + handle.width() / 2 + static_cast<int>(fraction * span), handle.center().y());
  QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, handle.center());
  for (int step = 1; step <= 5; ++step) {
    const QPoint at = handle.center() + (target - handle.center()) * step / 5;
    QMouseEvent move(QEvent::MouseMove, at, slider->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(slider, &move);
  }
  QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, target);
  settle();
}

// Drags the sidebar's edge by `dx` pixels (to the left widens it), as a
// person does with the mouse.
inline void drag_sidebar_edge(QWidget* window, int dx) {
  QWidget* handle = find(window, "video-sidebar-resize");
  ASSERT_NE(handle, nullptr);
  const QPoint from = handle->rect().center();
  QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, from);
  for (int step = 1; step <= 4; ++step) {
    const QPoint at = from + QPoint(dx * step / 4, 0);
    QMouseEvent move(QEvent::MouseMove, at, handle->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &move);
  }
  QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, from + QPoint(dx, 0));
  settle();
}

inline QRect global_rect(const QWidget* widget) { return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()); }

// The controls of the sidebar panel `panel` that do not fit, one line each:
// cut by the panel's sides, under the tab strip, too small for their own
// text, or overlapping another control. Empty when all fit. Line edits
// scroll their text, so only their place is checked.
inline std::vector<std::string> misfits(QWidget* window, QWidget* panel) {
  std::vector<std::string> found;
  QRect inside = global_rect(find(window, "video-sidebar"));
  if (auto* scroll = qobject_cast<QScrollArea*>(panel)) inside &= global_rect(scroll->viewport());
  for (auto* scroll : panel->findChildren<QScrollArea*>())
    if (scroll->isVisible()) inside &= global_rect(scroll->viewport());
  const QRect strip = global_rect(find(window, "video-tab-strip"));
  const auto name = [](const QWidget* w) {
    QString text = w->objectName();
    if (auto* label = qobject_cast<const QLabel*>(w)) text += " \"" + label->text() + "\"";
    if (auto* button = qobject_cast<const QAbstractButton*>(w)) text += " \"" + button->text() + "\"";
    if (auto* select = qobject_cast<const QComboBox*>(w)) text += " \"" + select->currentText() + "\"";
    return QString("%1%2").arg(w->metaObject()->className(), text.isEmpty() ? "" : " " + text).toStdString();
  };
  std::vector<QWidget*> controls;
  for (QWidget* w : panel->findChildren<QWidget*>()) {
    if (!w->isVisible() || qobject_cast<QScrollBar*>(w)) continue;
    if (qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) ||
        qobject_cast<QSlider*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w))
      controls.push_back(w);
  }
  for (QWidget* w : controls) {
    // A line edit inside a select is the select's own.
    if (qobject_cast<QComboBox*>(w->parentWidget())) continue;
    const QRect at = global_rect(w);
    if (at.left() < inside.left() || at.right() > inside.right())
      found.push_back(name(w) + " is cut by the panel's side");
    // Nor by a box it sits in (the scrolled body may run past the viewport's
    // top and bottom: that is scrolling).
    for (QWidget* box = w->parentWidget(); box && box != panel; box = box->parentWidget()) {
      if (qobject_cast<QScrollArea*>(box) || (box->parentWidget() && qobject_cast<QScrollArea*>(box->parentWidget()->parentWidget())))
        break;
      if (!global_rect(box).contains(at)) {
        found.push_back(name(w) + " is cut by the " + box->metaObject()->className() + " it is in");
        break;
      }
    }
    if (at.intersects(strip)) found.push_back(name(w) + " lies under the tab strip");
    if (auto* label = qobject_cast<QLabel*>(w); label && !label->text().isEmpty() &&
                                                 !Qt::mightBeRichText(label->text())) {
      const QRect room = label->contentsRect();
      const bool cut = label->wordWrap()
                           ? label->heightForWidth(label->width()) > label->height() + 1
                           : label->fontMetrics().horizontalAdvance(label->text()) > room.width();
      if (cut) found.push_back(name(w) + " is too small for its text");
    }
    if (auto* select = qobject_cast<QComboBox*>(w); select && select->sizeHint().width() > select->width())
      found.push_back(name(w) + " is too narrow for its choices");
    // What a button or select shows inside it (an icon, a label) lies within it.
    for (QWidget* part : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (part->isVisible() && !w->rect().contains(part->geometry()))
        found.push_back(name(w) + " cuts its " + part->metaObject()->className());
    }
    if (auto* slider = qobject_cast<QSlider*>(w); slider && slider->width() < 60)
      found.push_back(name(w) + " is too short to drag");
  }
  for (std::size_t i = 0; i < controls.size(); ++i) {
    for (std::size_t j = i + 1; j < controls.size(); ++j) {
      QWidget* a = controls[i];
      QWidget* b = controls[j];
      if (a->isAncestorOf(b) || b->isAncestorOf(a)) continue;
      if (global_rect(a).intersects(global_rect(b))) found.push_back(name(a) + " overlaps " + name(b));
    }
  }
  return found;
}

inline json::Json state_json(const fs::path& bundle) {
  const auto text = files::read_file(bundle / "state.json");
  if (!text) return json::Json();
  return json::Json::parse(*text);
}

inline bool similar(QColor a, QColor b, int tolerance = 40) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

// The first frame of a movie, as ffmpeg decodes it.
inline QImage first_frame(const fs::path& movie) {
  const fs::path png = movie.parent_path() / (movie.stem().string() + "-first.png");
  const auto result = test::command_output("ffmpeg -v error -y -i '" + movie.string() + "' -vframes 1 '" +
                                           png.string() + "'");
  EXPECT_EQ(result.status, 0);
  return QImage(QString::fromStdString(png.string())).convertToFormat(QImage::Format_RGB32);
}

// Bounds of the pixels that differ clearly from `background`.
inline QRect marks_on(const QImage& image, QColor background) {
  QRect bounds;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (!similar(image.pixelColor(x, y), background, 60)) bounds |= QRect(x, y, 1, 1);
    }
  }
  return bounds;
}

// The frame of a movie at `seconds`, as ffmpeg decodes it.
inline QImage frame_of(const fs::path& movie, double seconds, const std::string& tag) {
  const fs::path png = movie.parent_path() / (movie.stem().string() + "-" + tag + ".png");
  const auto result = test::command_output("ffmpeg -v error -y -ss " + std::to_string(seconds) + " -i '" +
                                           movie.string() + "' -vframes 1 '" + png.string() + "'");
  EXPECT_EQ(result.status, 0);
  return QImage(QString::fromStdString(png.string())).convertToFormat(QImage::Format_RGB32);
}

// The timeline item of the clip at `index`, once drawn.
inline QWidget* clip_item(VideoEditorWindow& window, std::size_t index) {
  const auto& clips = window.document().state().segments;
  return index < clips.size() ? find(&window, QString::fromStdString("clip-" + clips[index].id)) : nullptr;
}

// The point of `target` at output time t, in the row of the timeline lane
// named `lane`.
inline QPoint timeline_point(VideoEditorWindow& window, QWidget* target, const char* lane, double t) {
  QWidget* row = find(&window, lane);
  EXPECT_NE(row, nullptr) << lane;
  if (!row || !target) return {};
  const QPoint global = row->mapToGlobal(QPoint(static_cast<int>(std::lround(t * window.pixels_per_second())), 12));
  return target->mapFromGlobal(global);
}

// The open file dialog on screen, once it shows.
inline QFileDialog* shown_file_dialog() {
  QFileDialog* dialog = nullptr;
  test::run_until([&] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QFileDialog*>(top); d && d->isVisible()) dialog = d;
    return dialog != nullptr;
  });
  return dialog;
}

// Answers the open file dialog as a person does: the path typed, then Enter.
inline void answer_file_dialog(QFileDialog* dialog, const fs::path& file) {
  ASSERT_NE(dialog, nullptr);
  auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
  ASSERT_NE(name, nullptr);
  QTest::keyClicks(name, QString::fromStdString(file.string()));
  QTest::keyClick(name, Qt::Key_Return);
  settle();
}

class PanelsWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(config_dir);
    ASSERT_TRUE(init_editor_context(settings, context));
    fs::create_directories(bundle);
    // Three seconds of blue, 320 x 240.
    ASSERT_TRUE(test::make_movie(bundle / "recording.mov", "color=c=0x2040c0:s=320x240:r=30:d=3",
                                 "-c:v libx264 -pix_fmt yuv420p"));
  }

  void TearDown() override {
    if (window) {
      QPointer<VideoEditorWindow> alive(window);
      window->close();
      test::run_until([&] { return alive.isNull(); });
    }
  }

  void with_side_file(const std::string& name, const std::string& text) {
    ASSERT_TRUE(files::write_new_file(bundle / name, text));
  }

  // The editor as the app opens it (the fixture's bundle, or any recording or
  // movie), on the test desktop, its preview loaded.
  VideoEditorWindow& open() { return open(bundle); }
  VideoEditorWindow& open(const fs::path& recording) {
    VideoEditorWindow::open(context, recording, true);
    return opened_window();
  }

  // The editor window another way in opened (the command line, a picker),
  // set up as open() sets it up, its preview loaded.
  VideoEditorWindow& opened_window() {
    test::run_until([&] {
      const auto handle = registry::window_handle(registry::WindowKind::VideoEditor);
      window = handle ? handle->view<VideoEditorWindow>() : nullptr;
      return window != nullptr;
    });
    EXPECT_NE(window, nullptr);
    window->set_delays_for_tests(20ms, 10ms);
    window->commands().set_wallpaper_source_for_tests([] { return std::optional<std::string>(); });
    window->resize(1200, 800);
    window->activateWindow();
    EXPECT_TRUE(test::run_until([&] { return window->playback().preview_load_state() == 2; }, kLong));
    EXPECT_TRUE(test::run_until([&] { return !window->playback().current_frame().isNull(); }, kLong));
    settle();
    return *window;
  }

  // The tab's panel: the scroll body of the built-in panels, the export
  // panel's own root.
  QWidget* show_tab(const char* name) {
    click(find(window, QString("video-tab-%1").arg(name)));
    const QString root = QString(name) == "export" ? "video-export-panel" : "video-panel";
    EXPECT_TRUE(test::run_until([&] { return find(window, root) != nullptr; }));
    settle();
    return find(window, root);
  }

  // The sidebar as the user sees it, for a person to look at.
  void screenshot(const std::string& name) {
    settle();
    window->grab().save(QString::fromStdString((artifacts_dir() / ("video-panel-" + name + ".png")).string()));
  }

  // The saved project once the autosave has written the window's state.
  json::Json saved() {
    EXPECT_TRUE(test::run_until([&] { return window->document().saved_revision() == window->document().revision(); }));
    return state_json(bundle);
  }

  // The preview frame at `time` once it has been composed again.
  QImage frame_at(double time) {
    window->playback().seek(time);
    EXPECT_TRUE(test::run_until([&] {
      const auto stats = window->playback().frame_request_stats();
      return !stats.in_flight && !stats.pending && stats.last_job_time == time;
    }, kLong));
    settle();
    return window->playback().current_frame();
  }

  // Starts an export through the Export panel's button into `name` (the
  // save panel answers that path); returns that path.
  fs::path start_export(const std::string& name) {
    const fs::path out = tree / name;
    window->commands().set_save_dialog(test_support::save_dialog_answering(out));
    show_tab("export");
    if (window->document().state().export_settings.open_in_finder) click(find(window, "export-open-in-finder"));
    // Left at the default "4k", the small test movies would be scaled up to
    // 2160 rows, which only slows every export down: they export as they are,
    // unless the test is about the size.
    if (!export_at_chosen_size && window->document().state().export_settings.resolution == "4k")
      choose(find<QComboBox>(window, "export-resolution"), "Original");
    click(find(window, "export-start"));
    return out;
  }

  // The same, then waits for the file.
  fs::path export_movie(const std::string& name) {
    const fs::path out = start_export(name);
    EXPECT_TRUE(test::run_until([&] { return !window->exporting() && fs::exists(out); }, 120s));
    return out;
  }

  test::TempTree tree;
  fs::path config_dir = tree / "config";
  test::ScopedEnv config_env{"MARVOKEL_CONFIG_DIR", config_dir.string()};
  fs::path bundle = tree / "Panels.marvokel";
  std::shared_ptr<config::SettingsHandle> settings;
  state::AppContext context;
  VideoEditorWindow* window = nullptr;
  bool export_at_chosen_size = false;
};

}  // namespace marvokel::video_editor::window_test
