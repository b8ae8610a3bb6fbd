// A capture from a display at scale 2 (Xft.dpi 192 on X11): the editor
// measures the backdrop in points of that display, so its lengths double in
// image pixels on the stage, and the saved file keeps every captured pixel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QWindow>

#include <filesystem>

#include "EditorWindowFixture.h"
#include "app/editor/canvas/EditorCanvas.h"
#include "app/editor/export/SaveTask.h"
#include "app/editor/preview_raster/PreviewCaches.h"
#include "support/QtWait.h"
#include "support/TempTree.h"

namespace marvokel::editor {
namespace {

namespace fs = std::filesystem;
using namespace fixture;
using namespace std::chrono_literals;

bool bluish(QColor c) { return c.blue() > c.red() + 80; }

TEST(PixelScale, ACaptureFromAScaleTwoDisplayHasItsBackdropInPointsAndSavesEveryPixel) {
  environment();
  ASSERT_EQ(QGuiApplication::primaryScreen()->devicePixelRatio(), 2.0);
  state::AppContext context;
  context.theme.init_provider();
  PersistedEditorState stored;
  stored.wallpaper.padding = 20;  // points
  stored.wallpaper.gradient = project::GradientOption{"ocean", {"#0ea5e9", "#2563eb"}, 135};
  const QImage capture = checkerboard(400, 300);
  const auto before = QApplication::topLevelWidgets();
  ASSERT_TRUE(EditorWindow::open(context, "", stored, capture));
  EditorWindow* editor = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* e = qobject_cast<EditorWindow*>(w); e && !before.contains(w)) editor = e;
  ASSERT_TRUE(editor);
  EXPECT_EQ(editor->state().pixel_scale, 2.0);
  ASSERT_TRUE(test::run_until([&] { return editor->canvas()->state().layered_stage; }, 20s));
  editor->grab();
  QApplication::processEvents();

  // 20 points of padding are 40 captured pixels: the backdrop reaches 40
  // image pixels out from the capture on the stage, no further.
  QWidget* stage = editor->canvas()->stage();
  const QImage shown = stage->grab().toImage();
  QDir().mkpath(MARVOKEL_ARTIFACTS_DIR);
  shown.save(QStringLiteral(MARVOKEL_ARTIFACTS_DIR "/editor-scale-2.png"));
  const QRectF box = *editor->canvas()->image_bounds();
  const double zoom = editor->state().zoom;
  const auto at = [&](double x, double y) {
    const QPointF on_stage = stage->mapFrom(editor, box.topLeft() + QPointF(x, y) * zoom);
    return shown.pixelColor((on_stage * shown.devicePixelRatio()).toPoint());
  };
  for (const double x : {-5.0, -30.0, -36.0}) EXPECT_TRUE(bluish(at(x, 150))) << "image x " << x;
  for (const double x : {-46.0, -60.0}) EXPECT_FALSE(bluish(at(x, 150))) << "image x " << x;
  EXPECT_TRUE(bluish(at(200, -30)));
  EXPECT_TRUE(bluish(at(430, 320)));

  // Saved at the captured size plus 40 pixels a side, the capture unscaled.
  test::TempTree out;
  const auto png = out / "scale-2.png";
  window::save_dialog(*editor, [png](QWidget*, const window::SavePanelRequest&) {
    return QtFuture::makeReadyFuture(std::optional<fs::path>(png));
  });
  ASSERT_TRUE(test::run_until([&] { return !editor->state().outputs.save_in_progress; }, 20s));
  const QImage saved(QString::fromStdString(png.string()));
  ASSERT_EQ(saved.size(), QSize(480, 380));
  for (const QPoint p : {QPoint(0, 0), QPoint(19, 0), QPoint(20, 0), QPoint(399, 299), QPoint(210, 147)})
    EXPECT_EQ(saved.pixelColor(p + QPoint(40, 40)).rgb(), capture.pixelColor(p).rgb()) << p.x() << "," << p.y();
  EXPECT_TRUE(bluish(saved.pixelColor(20, 150)));
  editor->close();
}

// The window moved to a screen of another scale: the preview's rasters
// drawn for the old scale go at once instead of waiting to age out, and the
// window draws at the new scale.
TEST(PixelScale, MovingToAScreenOfAnotherScaleDropsTheRastersOfTheOldScale) {
  environment();
  const auto screens = QGuiApplication::screens();
  ASSERT_EQ(screens.size(), 2);
  ASSERT_EQ(screens[1]->devicePixelRatio(), 1.0);
  state::AppContext context;
  context.theme.init_provider();
  EditorWindow* editor = open_editor(context, "", checkerboard(400, 300));
  ASSERT_TRUE(editor);
  ASSERT_TRUE(test::run_until([&] { return editor->canvas()->state().layered_stage || editor->isVisible(); }, 20s));
  editor->document().commit_annotations({Annotation(Annotation::Rectangle{"box", 40, 40, 200, 120, "#FF3B30", 6, "#00FF00"})});
  editor->state().selection = {"box"};
  editor->refresh_canvas();
  editor->grab();
  const std::size_t drawn = preview_raster::cache_slot_b().size();
  ASSERT_GT(drawn, 0u) << "the selected box is drawn as a raster of its own";

  editor->windowHandle()->setScreen(screens[1]);
  ASSERT_TRUE(test::run_until([&] { return editor->devicePixelRatioF() == 1.0; }));
  QApplication::processEvents();
  editor->grab();
  EXPECT_EQ(preview_raster::cache_slot_b().size(), drawn) << "rasters of the old scale are still kept";
  QDir().mkpath(MARVOKEL_ARTIFACTS_DIR);
  editor->grab().save(QStringLiteral(MARVOKEL_ARTIFACTS_DIR "/editor-moved-to-scale-1.png"));
  editor->close();
}

}  // namespace
}  // namespace marvokel::editor
