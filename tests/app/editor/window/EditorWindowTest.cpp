#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QFuture>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/editor/actions/KeyBindings.h"
#include "app/editor/canvas/EditorCanvas.h"
#include "app/editor/export/SaveTask.h"
#include "app/editor/window/EditorWindow.h"
#include "app/editor/window/PersistScheduler.h"
#include "app/history_store/HistoryFile.h"
#include "app/history_store/HistoryStore.h"
#include "app/state/AppContext.h"
#include "app/ui/icon/Icon.h"
#include "app/ui/tooltip/HoverTooltip.h"
#include "app/windows/pin/PinWindow.h"
#include "app/windows/registry/WindowSizes.h"
#include <fstream>
#include "EditorWindowFixture.h"
#include "support/LoggedErrors.h"
#include "support/QtWait.h"
#include "support/ScopedEnv.h"
#include "support/TempTree.h"

namespace marvokel::editor {
namespace {

namespace fs = std::filesystem;
using namespace fixture;
using namespace std::chrono_literals;

TEST(EditorWindow, OpensSizedForTheImageAndRemembersTheSize) {
  state::AppContext context;
  context.theme.init_provider();
  EditorWindow* first = open_editor(context, "", checkerboard(400, 300));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->size(), QSize(950, 650));
  EXPECT_EQ(first->minimumSize(), QSize(950, 650));
  const auto stored = registry::load_window_size(registry::kScreenshotEditorKey);
  ASSERT_TRUE(stored);
  EXPECT_EQ(QSizeF(stored->width, stored->height), QSizeF(950, 650));
  first->close();

  registry::save_window_size(registry::kScreenshotEditorKey, 1200, 700);
  EditorWindow* second = open_editor(context, "", checkerboard(3000, 2000));
  ASSERT_TRUE(second);
  EXPECT_EQ(second->size(), QSize(1200, 700));
  second->resize(1100, 720);
  ASSERT_TRUE(test::run_until([] {
    const auto size = registry::load_window_size(registry::kScreenshotEditorKey);
    return size && size->width == 1100 && size->height == 720;
  }));
  second->close();
}

TEST(EditorWindow, FailedDecodeOpensNothing) {
  test::AllowLoggedErrors expected_errors;
  state::AppContext context;
  context.theme.init_provider();
  environment();
  const auto before = QApplication::topLevelWidgets().size();
  EXPECT_FALSE(EditorWindow::open(context, "/x.png", std::nullopt, std::unexpected(std::string("bad header"))));
  EXPECT_EQ(QApplication::topLevelWidgets().size(), before);
}

TEST(EditorWindow, RestoresTheStoredDocumentAndWritesItBackOnClose) {
  state::AppContext context;
  context.theme.init_provider();
  const fs::path dir = environment().tree.root();
  const std::string path = (environment().tree / "shot.png").string();
  const auto state = json::parse_strict(
      R"({"annotations":[{"type":"rectangle","id":"ann-41","x":10,"y":10,"width":50,"height":40,"stroke":"#FF3B30","strokeWidth":3}],"wallpaper":{"padding":12},"layers":[]})");
  ASSERT_TRUE(state);
  ASSERT_TRUE(history_store::write_items(history_store::history_file(dir),
                                         {{"h1", 1, path, history_store::HistoryItemKind::Screenshot, *state, std::nullopt}}));

  EditorWindow* editor = open_editor(context, path, checkerboard(400, 300));
  ASSERT_TRUE(editor);
  auto& s = editor->state();
  ASSERT_EQ(s.annotations().size(), 1u);
  EXPECT_EQ(s.wallpaper.padding, 12);
  EXPECT_EQ(s.next_annotation_id(), "ann-42");

  // An edit waits for the persistence delay; closing writes it at once.
  AnnotationList next = s.annotations();
  next.push_back(Annotation(Annotation::Line{"ann-42", {0, 0, 50, 50}, "#000", 2}));
  editor->document().commit_annotations(next);
  editor->refresh_canvas();
  EXPECT_TRUE(editor->document().persist_scheduler().pending());
  editor->close();
  const auto items = history_store::read_items(history_store::history_file(dir));
  ASSERT_TRUE(items);
  ASSERT_TRUE((*items)[0].editor_state);
  EXPECT_EQ((*(*items)[0].editor_state)["annotations"].size(), 2u);
}

TEST(EditorWindow, NewIdsNeverRepeatOnesTheDocumentHolds) {
  struct Case {
    const char* stored_ids;  // JSON list of rectangle ids in the stored document
    std::vector<std::string> next;
  };
  const std::vector<Case> cases = {
      {R"(["ann-4294967295"])", {"ann-4294967296", "ann-4294967297"}},
      // At the very end of the counter, a wrap round skips the ids in use.
      {R"(["ann-0", "ann-18446744073709551615", "ann-1", "ann-3"])", {"ann-2", "ann-4"}},
  };
  state::AppContext context;
  context.theme.init_provider();
  const fs::path dir = environment().tree.root();
  const std::string path = (environment().tree / "ids.png").string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored_ids);
    std::string annotations;
    auto ids = json::parse_strict(c.stored_ids);
    ASSERT_TRUE(ids);
    for (const auto& id : *ids) {
      if (!annotations.empty()) annotations += ",";
      annotations += R"({"type":"rectangle","id":)" + id.dump() + R"(,"x":1,"y":1,"width":5,"height":5,"stroke":"#FF3B30","strokeWidth":3})";
    }
    const auto state = json::parse_strict(R"({"annotations":[)" + annotations + R"(],"layers":[]})");
    ASSERT_TRUE(state);
    ASSERT_TRUE(history_store::write_items(history_store::history_file(dir),
                                           {{"h-ids", 1, path, history_store::HistoryItemKind::Screenshot, *state, std::nullopt}}));
    EditorWindow* editor = open_editor(context, path, checkerboard(40, 30));
    ASSERT_TRUE(editor);
    ASSERT_EQ(editor->state().annotations().size(), ids->size());
    std::vector<std::string> next;
    for (std::size_t i = 0; i < c.next.size(); ++i) next.push_back(editor->document().next_annotation_id());
    EXPECT_EQ(next, c.next);
    editor->close();
  }
}

TEST(EditorWindow, DeleteScreenshotAsksFirstAndDeletesOnlyWhenConfirmed) {
  state::AppContext context;
  context.theme.init_provider();
  const fs::path dir = environment().tree.root();
  const fs::path file = environment().tree / "to-delete.png";
  ASSERT_TRUE(checkerboard(60, 40).save(QString::fromStdString(file.string())));
  ASSERT_TRUE(history_store::write_items(
      history_store::history_file(dir),
      {{"h-del", 1, file.string(), history_store::HistoryItemKind::Screenshot, std::nullopt, std::nullopt}}));
  environment();  // the key filter goes on the running application
  actions::bind_editor_keys(context);
  QPointer<EditorWindow> editor = open_editor(context, file.string(), checkerboard(400, 300));
  ASSERT_TRUE(editor);
  const auto layer = [&]() -> QWidget* {
    return editor ? editor->findChild<QWidget*>(QStringLiteral("editor-delete-confirmation")) : nullptr;
  };
  const auto asking = [&] { return layer() && layer()->isVisible(); };
  const auto click = [&](const char* name) {
    auto* button = editor->findChild<QWidget*>(QString::fromLatin1(name));
    ASSERT_TRUE(button && button->isVisible()) << name;
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
  };
  editor->activateWindow();
  test::run_until([&] { return QApplication::activeWindow() == editor; });
  // A key goes where the focus is, as on the desktop.
  const auto press_delete = [&] {
    QWidget* focused = QApplication::focusWidget();
    QWidget* target = focused && (focused == editor || editor->isAncestorOf(focused)) ? focused : editor.data();
    QTest::keyClick(target, Qt::Key_Backspace, Qt::ControlModifier);
  };
  const auto history_holds_file = [&] {
    const auto items = history_store::read_items(history_store::history_file(dir));
    return items && std::any_of(items->begin(), items->end(),
                                [&](const auto& item) { return item.original_path == file.string(); });
  };

  // Ctrl+Backspace asks; Cancel closes the question and keeps everything.
  press_delete();
  ASSERT_TRUE(test::run_until(asking));
  bool names_the_file = false;
  for (auto* label : layer()->findChildren<QLabel*>())
    names_the_file |= label->text() == QString::fromStdString("Delete " + file.string() + "?");
  EXPECT_TRUE(names_the_file);
  QDir().mkpath(MARVOKEL_ARTIFACTS_DIR);
  editor->grab().save(QStringLiteral(MARVOKEL_ARTIFACTS_DIR "/editor-delete-confirmation.png"));
  click("editor-delete-confirmation-cancel");
  ASSERT_TRUE(test::run_until([&] { return !asking() && !editor->state().delete_confirmation; }));
  EXPECT_TRUE(fs::exists(file));
  EXPECT_TRUE(history_holds_file());

  // A second press asks again; Delete removes the file and its history entry
  // and closes the editor.
  press_delete();
  ASSERT_TRUE(test::run_until(asking));
  click("editor-delete-confirmation-confirm");
  ASSERT_TRUE(test::run_until([&] { return !fs::exists(file) && editor.isNull(); }));
  EXPECT_FALSE(history_holds_file());
}

// Copy and Pin from the title bar: the clipboard gets the screenshot as a
// PNG, and Pin opens a pin window with it and closes the editor.
TEST(EditorWindow, TitleBarCopyAndPinHandTheScreenshotOn) {
  state::AppContext context;
  context.theme.init_provider();
  environment();
  QPointer<EditorWindow> editor = open_editor(context, "", checkerboard(400, 300));
  ASSERT_TRUE(editor);
  editor->show();
  const auto click = [&](const char* name) {
    auto* button = editor->findChild<QWidget*>(QString::fromLatin1(name));
    ASSERT_TRUE(button && button->isVisible()) << name;
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
  };
  QGuiApplication::clipboard()->clear();

  click("action-copy");
  QImage copied;
  ASSERT_TRUE(test::run_until([&] {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (data == nullptr || !data->hasFormat("image/png")) return false;
    copied = QImage::fromData(data->data("image/png"), "PNG");
    return !copied.isNull();
  }, std::chrono::seconds(20)));
  ASSERT_GE(copied.width(), 400);
  ASSERT_GE(copied.height(), 300);
  // The checkerboard's two colours are in the middle of what was copied.
  const QPoint middle(copied.width() / 2, copied.height() / 2);
  bool light = false, blue = false;
  for (int dx = 0; dx < 40; ++dx) {
    const QColor c = copied.pixelColor(middle + QPoint(dx, 0));
    light |= c == QColor(230, 230, 230);
    blue |= c == QColor(40, 90, 160);
  }
  EXPECT_TRUE(light && blue);

  const auto before = QApplication::topLevelWidgets();
  click("action-pin");
  pin::PinWindow* pinned = nullptr;
  ASSERT_TRUE(test::run_until([&] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* p = qobject_cast<pin::PinWindow*>(top); p && !before.contains(top) && p->isVisible()) pinned = p;
    return pinned != nullptr && editor.isNull();
  }, std::chrono::seconds(20)));
  EXPECT_EQ(pinned->image().size(), copied.size());
  pinned->close();
}

TEST(EditorWindow, ZoomControlAndCaptureEdgeButtonsFollowTheState) {
  state::AppContext context;
  context.theme.init_provider();
  EditorWindow* editor = open_editor(context, "", checkerboard(400, 300));
  ASSERT_TRUE(editor);
  auto* reset = editor->findChild<QToolButton*>(QStringLiteral("zoom-reset"));
  auto* in = editor->findChild<QToolButton*>(QStringLiteral("zoom-in"));
  auto* top = editor->findChild<QToolButton*>(QStringLiteral("capture-edge-top"));
  ASSERT_TRUE(reset && in && top);
  editor->grab();  // lays the window out, so the fitted zoom is settled
  editor->render();
  editor->set_zoom(3.95f);
  in->click();
  EXPECT_FLOAT_EQ(editor->state().zoom, 4.0f);
  EXPECT_EQ(reset->text(), "400%");
  reset->click();
  EXPECT_EQ(reset->text(), "100%");
  EXPECT_FALSE(top->isVisible());
  editor->on_modifiers_changed(true);
  EXPECT_TRUE(top->isVisible());
  editor->on_modifiers_changed(false);
  EXPECT_FALSE(top->isVisible());

  // The buttons show the app's line icons, not characters a font may lack.
  const auto shows_icon = [&](const char* id, std::string_view icon_name) {
    auto* button = editor->findChild<QToolButton*>(QString::fromLatin1(id));
    ASSERT_TRUE(button) << id;
    EXPECT_TRUE(button->text().isEmpty()) << id << " shows " << button->text().toStdString();
    const QImage expected = icon::tinted_icon(icon_name, 14, button->palette().color(QPalette::ButtonText))
                                .pixmap(QSize(14, 14))
                                .toImage();
    EXPECT_FALSE(expected.isNull());
    EXPECT_EQ(button->icon().pixmap(QSize(14, 14)).toImage(), expected) << id;
  };
  shows_icon("zoom-out", "minus");
  shows_icon("zoom-in", "plus");
  for (const char* id : {"capture-edge-top", "capture-edge-bottom", "capture-edge-left", "capture-edge-right"})
    shows_icon(id, "camera");
  editor->on_modifiers_changed(true);
  QDir().mkpath(MARVOKEL_ARTIFACTS_DIR);
  editor->grab().save(QStringLiteral(MARVOKEL_ARTIFACTS_DIR "/editor-capture-edge-buttons.png"));
  editor->close();
}

// The fitted zoom measures the whole window, its 40-point title bar
// included: a 1200 x 800 window fits a 1000 x 600 screenshot at
// min(1120 / 1000, 680 / 600), and at min(800 / 1000, 680 / 600) beside the
// wallpaper sheet.
TEST(EditorWindow, FitsTheScreenshotToTheWholeWindow) {
  state::AppContext context;
  context.theme.init_provider();
  EditorWindow* editor = open_editor(context, "", checkerboard(1000, 600));
  ASSERT_TRUE(editor);
  editor->resize(1200, 800);
  auto* reset = editor->findChild<QToolButton*>(QStringLiteral("zoom-reset"));
  ASSERT_TRUE(reset);
  const auto label_becomes = [&](const char* label) {
    return test::run_until([&] {
      editor->grab();
      editor->render();
      return reset->text() == label;
    });
  };
  EXPECT_TRUE(label_becomes("112%")) << "shows " << reset->text().toStdString();
  auto* wallpaper = editor->findChild<QWidget*>(QStringLiteral("wallpaper"));
  ASSERT_TRUE(wallpaper);
  QTest::mouseClick(wallpaper, Qt::LeftButton, {}, wallpaper->rect().center());
  EXPECT_TRUE(label_becomes("80%")) << "shows " << reset->text().toStdString();
  editor->close();
}

// Whether `widget`'s middle is where the pointer finds it in `window`, once
// a rebuilt title bar has been laid out.
bool laid_out_under(QWidget* window, QWidget* widget) {
  return test::run_until([&] {
    // Layouts still to run would move it from under the pointer.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QWidget* at = window->childAt(widget->mapTo(window, widget->rect().center()));
    return at && (at == widget || widget->isAncestorOf(at));
  });
}

// The pointer rests on Undo until its tip shows, then moves on to the
// background button: what shows there is that button's own tip (or none),
// never Undo's; with nothing to undo and after a stroke.
TEST(EditorWindow, TheTipUnderTheBackgroundButtonIsNeverUndos) {
  state::AppContext context;
  context.theme.init_provider();
  EditorWindow* editor = open_editor(context, "", checkerboard(400, 300));
  ASSERT_TRUE(editor);
  editor->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(editor));
  for (const bool stroke : {false, true}) {
    SCOPED_TRACE(stroke ? "after a stroke" : "nothing to undo");
    if (stroke) {
      QWidget* pen = editor->findChild<QWidget*>(QStringLiteral("pen"));
      ASSERT_TRUE(pen);
      QTest::mouseClick(pen, Qt::LeftButton, {}, pen->rect().center());
      ASSERT_EQ(editor->state().tool, EditorTool::Pen);
      editor->grab();  // a paint records where the canvas shows the image
      QWidget* stage = editor->canvas()->stage();
      QTest::mousePress(stage, Qt::LeftButton, {}, stage->rect().center());
      QTest::mouseMove(stage, stage->rect().center() + QPoint(40, 20));
      QTest::mouseRelease(stage, Qt::LeftButton, {}, stage->rect().center() + QPoint(40, 20));
      ASSERT_EQ(editor->state().annotations().size(), 1u) << "no stroke drawn";
      // The title bar follows: Undo is offered at once.
      EXPECT_TRUE(editor->findChild<QWidget*>(QStringLiteral("undo"))->isEnabled());
    }
    QWidget* undo = editor->findChild<QWidget*>(QStringLiteral("undo"));
    ASSERT_TRUE(undo);
    ASSERT_TRUE(laid_out_under(editor, undo));
    QTest::mouseMove(undo, undo->rect().center());
    ASSERT_TRUE(test::run_until([] { return QToolTip::isVisible() && QToolTip::text() == "Undo (Ctrl+Z)"; }, 5s))
        << "no tip over Undo: " << QToolTip::text().toStdString();

    QWidget* background = editor->findChild<QWidget*>(QStringLiteral("wallpaper"));
    ASSERT_TRUE(background && laid_out_under(editor, background));
    QTest::mouseMove(background, background->rect().center());
    const QString own = "Wallpaper (W)";
    const bool shown = test::run_until([&] { return QToolTip::isVisible() && QToolTip::text() == own; }, 5s);
    if (!shown) {
      EXPECT_FALSE(QToolTip::isVisible() && QToolTip::text() == "Undo (Ctrl+Z)") << "Undo's tip under the background button";
    }
    EXPECT_EQ(editor->toolTip(), own);
    QDir().mkpath(MARVOKEL_ARTIFACTS_DIR);
    editor->grab().save(QStringLiteral(MARVOKEL_ARTIFACTS_DIR "/") +
                        (stroke ? "editor-tip-background-after-stroke.png" : "editor-tip-background.png"));
    QTest::mouseMove(editor, QPoint(editor->width() / 2, editor->height() - 10));
    QToolTip::hideText();
  }
  editor->close();
}

// A tool chosen by a click rebuilds the title bar with that tool's options
// (Redact's mode list, Text's and Number's option buttons, the thickness
// list): once the bar is laid out again the window's tip names the button
// the pointer rests on, never one the bar's first layout put there.
TEST(EditorWindow, AfterAToolIsChosenTheTipNamesTheButtonUnderThePointer) {
  state::AppContext context;
  context.theme.init_provider();
  EditorWindow* editor = open_editor(context, "", checkerboard(400, 300));
  ASSERT_TRUE(editor);
  editor->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(editor));
  for (const char* name : {"redact", "text", "number", "pen", "redact", "arrow", "select"}) {
    SCOPED_TRACE(name);
    QWidget* button = editor->findChild<QWidget*>(QString::fromLatin1(name));
    ASSERT_TRUE(button && laid_out_under(editor, button));
    const QPoint at = button->mapTo(editor, button->rect().center());
    QCursor::setPos(editor->mapToGlobal(at));
    QTest::mouseMove(button, button->rect().center());
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    // The rebuilt bar, laid out: whatever now lies under the pointer.
    QWidget* now = editor->findChild<QWidget*>(QString::fromLatin1(name));
    ASSERT_TRUE(now && laid_out_under(editor, now));
    QWidget* under = editor->childAt(at);
    while (under && !tooltip::hover_tooltip_of(under)) under = under->parentWidget();
    ASSERT_TRUE(under) << "no button with a tip under the pointer";
    const QString own = tooltip::hover_tooltip_of(under)->text();
    EXPECT_TRUE(test::run_until([&] { return editor->toolTip() == own; }, 2s))
        << "the tip reads \"" << editor->toolTip().toStdString() << "\" over " << own.toStdString();
    QDir().mkpath(MARVOKEL_ARTIFACTS_DIR);
    editor->grab().save(QStringLiteral(MARVOKEL_ARTIFACTS_DIR "/editor-tip-after-choosing-%1.png").arg(name));
  }
  editor->close();
}

TEST(EditorWindow, DrawsWithThePointerAndShowsTheAnnotations) {
  state::AppContext context;
  context.theme.init_provider();
  EditorWindow* editor = open_editor(context, "", checkerboard(600, 400));
  ASSERT_TRUE(editor);
  editor->grab();  // a paint records where the canvas shows the image
  ASSERT_TRUE(editor->state().canvas_bounds.has_value());
  const QRectF bounds = *editor->state().canvas_bounds;
  const float zoom = editor->state().zoom;
  const auto at = [&](double x, double y) { return QPointF(bounds.x() + x * zoom, bounds.y() + y * zoom); };

  auto stroke = [&](EditorTool tool, QPointF from, QPointF to) {
    editor->state().tool = tool;
    editor->on_pointer_down(from, 1, false);
    editor->on_pointer_move((from + to) / 2, false);
    editor->on_pointer_move(to, false);
    editor->on_pointer_up(to, false);
  };
  stroke(EditorTool::Arrow, at(60, 320), at(300, 120));
  stroke(EditorTool::Rectangle, at(320, 60), at(540, 200));
  stroke(EditorTool::Circle, at(80, 80), at(200, 200));
  const auto& list = editor->state().annotations();
  ASSERT_EQ(list.size(), 3u);
  const auto* arrow = list[0].get_if<Annotation::Arrow>();
  ASSERT_TRUE(arrow);
  EXPECT_NEAR(arrow->points[0], 60, 0.01);
  EXPECT_NEAR(arrow->points[3], 120, 0.01);
  EXPECT_EQ(editor->state().history.size(), 4u);

  // The arrow selected, so the grab shows its handles.
  editor->state().selection = {list[0].id()};
  editor->refresh_canvas();
  const QImage grab = editor->grab().toImage();
  EXPECT_FALSE(grab.isNull());
  QDir().mkpath(MARVOKEL_ARTIFACTS_DIR);
  EXPECT_TRUE(grab.save(QStringLiteral(MARVOKEL_ARTIFACTS_DIR "/editor.png")));
  editor->close();
}

// An editor on `image`, shown and active, with the editor's keys bound as
// the app binds them; null (a failure reported) when it did not open.
EditorWindow* open_active_editor(state::AppContext& context, QImage image) {
  environment();  // the keymap filters the application's events
  context.theme.init_provider();
  actions::bind_editor_keys(context);
  EditorWindow* editor = open_editor(context, "", std::move(image));
  if (!editor) return nullptr;
  editor->show();
  editor->activateWindow();
  if (!test::run_until([&] { return QApplication::activeWindow() == editor; })) ADD_FAILURE() << "the editor is not active";
  return editor;
}

// Typing into a text annotation: the letters go into the text, not to the
// tool keys ("Check this" holds the highlight, text and select keys).
TEST(EditorWindow, TextToolTakesTypedLettersAndTheSavedImageShowsThem) {
  state::AppContext context;
  QImage white(480, 320, QImage::Format_RGBA8888);
  white.fill(Qt::white);
  EditorWindow* editor = open_active_editor(context, white);
  ASSERT_TRUE(editor);
  editor->grab();
  ASSERT_TRUE(editor->state().canvas_bounds.has_value());

  auto* stage = editor->findChild<QWidget*>(QStringLiteral("editor-stage-content"));
  ASSERT_TRUE(stage);
  stage->setFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_T);
  ASSERT_EQ(editor->state().tool, EditorTool::Text);

  const QRectF bounds = *editor->state().canvas_bounds;
  const float zoom = editor->state().zoom;
  const QPointF in_window(bounds.x() + 60 * zoom, bounds.y() + 80 * zoom);
  const QPoint on_stage = stage->mapFrom(editor, in_window.toPoint());
  QTest::mouseClick(stage, Qt::LeftButton, Qt::NoModifier, on_stage);
  ASSERT_TRUE(test::run_until([&] {
    return QApplication::focusWidget() && QApplication::focusWidget()->objectName() == "inline-text-editor";
  }));
  QWidget* input = QApplication::focusWidget();
  EXPECT_TRUE(input->isVisible());

  QTest::keyClicks(input, QStringLiteral("Check this"));
  EXPECT_EQ(editor->state().tool, EditorTool::Text);
  ASSERT_TRUE(editor->state().in_progress.has_value());
  EXPECT_EQ(editor->state().in_progress->get_if<Annotation::Text>()->text, "Check this");
  QDir().mkpath(MARVOKEL_ARTIFACTS_DIR);
  EXPECT_TRUE(editor->grab().save(QStringLiteral(MARVOKEL_ARTIFACTS_DIR "/editor-text-typing.png")));

  // Enter keeps the text; Escape afterwards only clears the selection. The
  // tool stays Text.
  QTest::keyClick(input, Qt::Key_Return);
  EXPECT_FALSE(editor->state().text_editing.has_value());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  EXPECT_EQ(editor->state().tool, EditorTool::Text);
  const auto& list = editor->state().annotations();
  ASSERT_EQ(list.size(), 1u);

  // Escape in the box drops the text being typed.
  QTest::mouseClick(stage, Qt::LeftButton, Qt::NoModifier,
                    stage->mapFrom(editor, QPointF(bounds.x() + 60 * zoom, bounds.y() + 240 * zoom).toPoint()));
  ASSERT_TRUE(test::run_until([&] {
    return QApplication::focusWidget() && QApplication::focusWidget()->objectName() == "inline-text-editor";
  }));
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Gone"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  EXPECT_FALSE(editor->state().text_editing.has_value());
  EXPECT_FALSE(editor->state().in_progress.has_value());
  ASSERT_EQ(list.size(), 1u);
  ASSERT_TRUE(list[0].get_if<Annotation::Text>());
  EXPECT_EQ(list[0].get_if<Annotation::Text>()->text, "Check this");

  // The saved PNG carries dark text pixels where the annotation is.
  test::TempTree out;
  const auto png = out / "saved.png";
  window::save_dialog(*editor, [png](QWidget*, const window::SavePanelRequest&) {
    return QtFuture::makeReadyFuture(std::optional<fs::path>(png));
  });
  ASSERT_TRUE(test::run_until([&] { return !editor->state().outputs.save_in_progress; }, std::chrono::seconds(20)));
  const QImage saved(QString::fromStdString(png.string()));
  ASSERT_FALSE(saved.isNull());
  int dark = 0;
  for (int y = 60; y < 140; ++y)
    for (int x = 50; x < 300; ++x)
      if (qGray(saved.pixel(x, y)) < 128) ++dark;
  EXPECT_GT(dark, 50);
  int elsewhere = 0;
  for (int y = 200; y < 320; ++y)
    for (int x = 0; x < 480; ++x)
      if (qGray(saved.pixel(x, y)) < 128) ++elsewhere;
  EXPECT_EQ(elsewhere, 0);
  editor->close();
}

// Ctrl+Z takes a rectangle back; Ctrl+Y, as Linux programs redo, and
// Ctrl+Shift+Z each bring it back.
TEST(EditorWindow, CtrlYAndCtrlShiftZRedoWhatCtrlZUndid) {
  state::AppContext context;
  QImage white(400, 300, QImage::Format_RGBA8888);
  white.fill(Qt::white);
  EditorWindow* editor = open_active_editor(context, white);
  ASSERT_TRUE(editor);
  editor->grab();
  editor->document().commit_annotations({Annotation(Annotation::Rectangle{"r", 50, 50, 100, 80, "#FF3B30", 4})});
  editor->refresh_canvas();
  auto* stage = editor->findChild<QWidget*>(QStringLiteral("editor-stage-content"));
  ASSERT_TRUE(stage);
  stage->setFocus();
  const auto count = [&] { return editor->state().annotations().size(); };
  for (const auto redo : {Qt::KeyboardModifiers(Qt::ControlModifier), Qt::ControlModifier | Qt::ShiftModifier}) {
    SCOPED_TRACE(redo.testFlag(Qt::ShiftModifier) ? "ctrl+shift+z" : "ctrl+y");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(test::run_until([&] { return count() == 0; }));
    QTest::keyClick(QApplication::focusWidget(), redo.testFlag(Qt::ShiftModifier) ? Qt::Key_Z : Qt::Key_Y, redo);
    EXPECT_TRUE(test::run_until([&] { return count() == 1; }));
  }
  editor->close();
}

// A crop changes the image's display size: the canvas then shows the cut-out
// alone, refitted, and undoing the crop shows the whole image again, with
// every pixel where it was (stage content and rasters rebuilt for each size).
TEST(EditorWindow, ACropAndItsUndoShowTheImageAtItsNewSize) {
  state::AppContext context;
  // Cells of 50 px, each its own colour.
  QImage cells(400, 300, QImage::Format_RGBA8888);
  const auto cell_colour = [](int x, int y) { return QColor(30 + (x / 50) * 28, 40 + (y / 50) * 36, 200); };
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x) cells.setPixelColor(x, y, cell_colour(x, y));
  EditorWindow* editor = open_active_editor(context, cells);
  ASSERT_TRUE(editor);
  auto* stage = editor->findChild<QWidget*>(QStringLiteral("editor-stage-content"));
  ASSERT_TRUE(stage);
  // What the window shows at an image point, after a paint has placed the image.
  const auto shown_at = [&](QPointF image_point) {
    const QImage grab = editor->grab().toImage();
    const QRectF bounds = *editor->state().canvas_bounds;
    return grab.pixelColor((bounds.topLeft() + image_point * editor->state().zoom).toPoint());
  };
  const auto near = [](QColor a, QColor b) {
    return std::abs(a.red() - b.red()) <= 6 && std::abs(a.green() - b.green()) <= 6 && std::abs(a.blue() - b.blue()) <= 6;
  };
  editor->grab();
  ASSERT_TRUE(editor->state().canvas_bounds.has_value());
  const QPoint to_stage_from = stage->mapFrom(
      editor, (editor->state().canvas_bounds->topLeft() + QPointF(100, 75) * editor->state().zoom).toPoint());
  const QPoint to_stage_to = stage->mapFrom(
      editor, (editor->state().canvas_bounds->topLeft() + QPointF(300, 225) * editor->state().zoom).toPoint());

  QWidget* crop = editor->findChild<QWidget*>(QStringLiteral("crop"));
  ASSERT_TRUE(crop);
  QTest::mouseClick(crop, Qt::LeftButton, {}, crop->rect().center());
  ASSERT_EQ(editor->state().tool, EditorTool::Crop);
  QTest::mousePress(stage, Qt::LeftButton, {}, to_stage_from);
  QTest::mouseMove(stage, (to_stage_from + to_stage_to) / 2);
  QTest::mouseMove(stage, to_stage_to);
  QTest::mouseRelease(stage, Qt::LeftButton, {}, to_stage_to);
  ASSERT_TRUE(editor->state().crop.has_value());
  stage->setFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  ASSERT_TRUE(test::run_until([&] { return editor->state().image_width < 400; }));
  EXPECT_NEAR(editor->state().image_width, 200, 2);
  EXPECT_NEAR(editor->state().image_height, 150, 2);
  // Points well inside their cells: a pixel more or less of the crop does not matter.
  const QPointF origin(100, 75);
  for (const QPointF at : {QPointF(10, 10), QPointF(120, 60), QPointF(190, 140)}) {
    const QColor want = cell_colour(int(origin.x() + at.x()), int(origin.y() + at.y()));
    const QColor got = shown_at(at);
    EXPECT_TRUE(near(got, want)) << "cropped, at " << at.x() << "," << at.y() << ": " << got.name().toStdString()
                                 << " for " << want.name().toStdString();
  }
  QDir().mkpath(MARVOKEL_ARTIFACTS_DIR);
  editor->grab().save(QStringLiteral(MARVOKEL_ARTIFACTS_DIR "/editor-cropped.png"));

  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
  ASSERT_TRUE(test::run_until([&] { return editor->state().image_width == 400; }));
  EXPECT_EQ(editor->state().image_height, 300);
  for (const QPointF at : {QPointF(10, 10), QPointF(220, 160), QPointF(390, 290)}) {
    const QColor want = cell_colour(int(at.x()), int(at.y()));
    const QColor got = shown_at(at);
    EXPECT_TRUE(near(got, want)) << "crop undone, at " << at.x() << "," << at.y() << ": " << got.name().toStdString()
                                 << " for " << want.name().toStdString();
  }
  editor->grab().save(QStringLiteral(MARVOKEL_ARTIFACTS_DIR "/editor-crop-undone.png"));
  editor->close();
}

// Clicks with the select tool on the live window, at zoom 1 (the tolerance is
// then 4 image pixels): which annotation each click selects.
struct ClickOnStage {
  EditorWindow* editor;
  QWidget* stage;

  QPoint window_point(QPointF image_point) const {
    const QRectF bounds = *editor->state().canvas_bounds;
    const float zoom = editor->state().zoom;
    return (bounds.topLeft() + image_point * zoom).toPoint();
  }
  void click(QPointF image_point) const {
    QTest::mouseClick(stage, Qt::LeftButton, Qt::NoModifier, stage->mapFrom(editor, window_point(image_point)));
  }
};

// The editor on a white 600 x 400 image with the select tool at zoom 1.
std::optional<ClickOnStage> open_white_at_zoom_one(state::AppContext& context) {
  context.theme.init_provider();
  QImage white(600, 400, QImage::Format_RGBA8888);
  white.fill(Qt::white);
  EditorWindow* editor = open_editor(context, "", std::move(white));
  if (!editor) return std::nullopt;
  editor->state().tool = EditorTool::Select;
  editor->set_zoom(1.0f);
  editor->grab();  // a paint records where the canvas shows the image
  EXPECT_TRUE(editor->state().canvas_bounds.has_value());
  EXPECT_FLOAT_EQ(editor->state().zoom, 1.0f);
  auto* stage = editor->findChild<QWidget*>(QStringLiteral("editor-stage-content"));
  if (!stage) return std::nullopt;
  return ClickOnStage{editor, stage};
}

TEST(EditorWindow, ClicksSelectTheAnnotationDrawnUnderThem) {
  using A = Annotation;
  const auto arrow = [](const char* id, const char* style) {
    return A(A::Arrow{id, {100, 300, 400, 300}, "#FF3B30", 4, std::string(style), std::nullopt});
  };
  const auto rectangle = [](const char* id, double x, std::optional<std::string> fill) {
    return A(A::Rectangle{id, x, 100, 100, 80, "#FF3B30", 4, std::move(fill)});
  };
  const A number = A::Number{"badge", 500, 100, 1, "1", "#FF3B30", "medium"};
  const double badge_right = number.bounds().max_x;
  A::Text text;
  text.id = "note";
  text.x = 200;
  text.y = 200;
  text.text = "Rotated note";
  text.font_size = 24;
  text.fill = "#000000";
  text.rotation = 90;
  const A turned{text};
  const auto box = turned.text_size();
  ASSERT_TRUE(box && box->width > box->height + 20);

  struct Case {
    const char* what;
    std::vector<A> annotations;
    QPointF click;
    std::optional<std::string> selects;
  };
  // A "curved" arrow from (100, 300) to (400, 300) bows down to (250, 330);
  // its tip head points along the curve's end, its barbs 20 long.
  const std::vector<Case> cases = {
      {"on the bow of a curved arrow", {arrow("a", "curved")}, {250, 330}, "a"},
      {"on the straight chord under a curved arrow", {arrow("a", "curved")}, {250, 300}, std::nullopt},
      {"on a barb of a curved arrow's head", {arrow("a", "curved")}, {389, 314}, "a"},
      {"on the tail head of a double curved arrow", {arrow("a", "double-curved")}, {110, 313}, "a"},
      {"on the tail head of a double arrow", {arrow("a", "double")}, {114, 308}, "a"},
      {"where a standard arrow has no tail head", {arrow("a", "standard")}, {114, 308}, std::nullopt},
      {"on the shared border of two rectangles", {rectangle("under", 100, std::nullopt), rectangle("over", 200, std::nullopt)},
       {200, 140}, "over"},
      {"inside an unfilled rectangle", {rectangle("r", 100, std::nullopt)}, {150, 140}, std::nullopt},
      {"inside a filled rectangle", {rectangle("r", 100, "#00FF00")}, {150, 140}, "r"},
      {"3 pixels beside a number badge", {number}, {badge_right + 3, 100}, "badge"},
      {"7 pixels beside a number badge", {number}, {badge_right + 7, 100}, std::nullopt},
      {"inside a turned text's box", {turned}, {box->center_x, box->center_y + box->width / 2 - 4}, "note"},
      {"in the unturned box's corner", {turned}, {box->center_x + box->width / 2 - 4, box->center_y}, std::nullopt},
  };

  state::AppContext context;
  const auto opened = open_white_at_zoom_one(context);
  ASSERT_TRUE(opened);
  const ClickOnStage& on = *opened;
  EditorWindow* editor = on.editor;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    editor->document().commit_annotations(c.annotations);
    editor->state().selection.clear();
    editor->refresh_canvas();
    on.click(c.click);
    const std::vector<std::string> expected = c.selects ? std::vector{*c.selects} : std::vector<std::string>{};
    EXPECT_EQ(editor->state().selection, expected);
  }
  editor->close();
}

// A pen stroke is hit where its ink is, not only near the line through its
// points: the click goes on the outermost ink pixel of the stroke's middle.
TEST(EditorWindow, ClickOnThePenStrokesInkSelectsIt) {
  state::AppContext context;
  const auto opened = open_white_at_zoom_one(context);
  ASSERT_TRUE(opened);
  const ClickOnStage& on = *opened;
  EditorWindow* editor = on.editor;
  constexpr double kWidth = 8;
  std::vector<double> points;
  for (int x = 100; x <= 500; x += 4) points.insert(points.end(), {double(x), 200});
  editor->document().commit_annotations({Annotation(Annotation::Pen{"pen", points, "#FF0000", kWidth})});
  editor->refresh_canvas();

  const QImage shown = editor->grab().toImage();
  const auto red = [&](double image_y) {
    const QColor c = shown.pixelColor(on.window_point({300, image_y}));
    return c.red() > 200 && c.green() < 120 && c.blue() < 120;
  };
  ASSERT_TRUE(red(200));
  double reach = 0;
  while (red(200 - (reach + 1))) ++reach;
  QDir().mkpath(MARVOKEL_ARTIFACTS_DIR);
  shown.save(QStringLiteral(MARVOKEL_ARTIFACTS_DIR "/editor-pen-hit.png"));
  // Farther out than half the stroke width plus the tolerance.
  ASSERT_GT(reach, kWidth / 2 + 4 + 1) << "the outline is no wider than a line test would reach";

  on.click({300, 200 - reach});
  EXPECT_EQ(editor->state().selection, std::vector<std::string>{"pen"});
  editor->state().selection.clear();
  on.click({300, 200 - reach - 12});
  EXPECT_TRUE(editor->state().selection.empty());
  editor->close();
}

// A long stroke drawn over a short one takes more points than one click may
// examine: it is then only near, and a click on the short stroke's ink
// selects the short one, also with another long stroke tested before it.
TEST(EditorWindow, AShortPenStrokeUnderALongOneIsSelectedWhereItsInkIs) {
  state::AppContext context;
  const auto opened = open_white_at_zoom_one(context);
  ASSERT_TRUE(opened);
  const ClickOnStage& on = *opened;
  EditorWindow* editor = on.editor;
  // 5,000 points around the image's edges: its bounds cover nearly all of it.
  std::vector<double> around;
  for (int i = 0; i < 2500; ++i) around.insert(around.end(), {50 + i * 0.2, 50});
  for (int i = 0; i < 2500; ++i) around.insert(around.end(), {550, 50 + i * 0.12});
  std::vector<double> below;
  for (int i = 0; i < 10; ++i) below.insert(below.end(), {280 + i * 4.0, 200});
  const Annotation short_pen = Annotation::Pen{"short", below, "#0000FF", 4};
  const Annotation long_pen = Annotation::Pen{"long", around, "#FF0000", 4};
  const Annotation other_long = Annotation::Pen{"other", around, "#00AA00", 4};
  for (const auto& list : {AnnotationList{short_pen, long_pen}, AnnotationList{short_pen, long_pen, other_long}}) {
    SCOPED_TRACE(list.size());
    editor->document().commit_annotations(list);
    editor->state().selection.clear();
    editor->refresh_canvas();
    on.click({300, 200});
    EXPECT_EQ(editor->state().selection, std::vector<std::string>{"short"});
    // Off the short stroke, inside the long one's bounds: the long one is near.
    editor->state().selection.clear();
    on.click({300, 300});
    EXPECT_EQ(editor->state().selection, std::vector<std::string>{list.back().id()});
  }
  QDir().mkpath(MARVOKEL_ARTIFACTS_DIR);
  editor->grab().save(QStringLiteral(MARVOKEL_ARTIFACTS_DIR "/editor-short-stroke-under-long.png"));
  editor->close();
}

}  // namespace
}  // namespace marvokel::editor
