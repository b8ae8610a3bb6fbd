// Drawing on the preview of the live editor window with real mouse events:
// the timeline item, the preview and the exported movie.
#include <gtest/gtest.h>

#include <cmath>

#include <QLineEdit>
#include <QMouseEvent>

#include "app/windows/video_editor/panels/EditorWindowFixture.h"

namespace marvokel::video_editor {
namespace {

using namespace window_test;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

class DrawingWindowTest : public PanelsWindowTest {
 protected:
  // Black and white 16 px squares: a blur shows as an even grey.
  void checkerboard_recording(double seconds) {
    fs::remove(bundle / "recording.mov");
    ASSERT_TRUE(test::make_movie(bundle / "recording.mov",
                                 "color=c=black:s=320x240:r=30:d=" + std::to_string(seconds) +
                                     ",geq=lum='if(mod(floor(X/16)+floor(Y/16),2),235,16)':cb=128:cr=128",
                                 "-c:v libx264 -pix_fmt yuv420p"));
  }

  // A press at `from`, moves with the button held, a release at `to`;
  // fractions of the overlay.
  void drag(QWidget* overlay, QPointF from, QPointF to, Qt::KeyboardModifiers keys = Qt::NoModifier) {
    ASSERT_NE(overlay, nullptr);
    const auto point = [&](QPointF f) { return QPoint(int(f.x() * overlay->width()), int(f.y() * overlay->height())); };
    QTest::mousePress(overlay, Qt::LeftButton, keys, point(from));
    for (int step = 1; step <= 6; ++step) {
      // A wobbly hand: every other step a little off the straight path.
      const QPoint at = point(from + (to - from) * step / 6.0) + QPoint(0, step % 2 * 7);
      QMouseEvent move(QEvent::MouseMove, at, overlay->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, keys);
      QApplication::sendEvent(overlay, &move);
    }
  }

  void release(QWidget* overlay, QPointF to, Qt::KeyboardModifiers keys = Qt::NoModifier) {
    QTest::mouseRelease(overlay, Qt::LeftButton, keys,
                        QPoint(int(to.x() * overlay->width()), int(to.y() * overlay->height())));
    settle();
  }
};

bool reddish(QColor c) { return c.red() > 170 && c.green() < 110 && c.blue() < 110; }

// How far the grey levels of a region spread: squares give a large value, a blur a small one.
double spread(const QImage& image, QRect region) {
  double sum = 0, sum2 = 0, n = 0;
  for (int y = region.top(); y <= region.bottom(); ++y)
    for (int x = region.left(); x <= region.right(); ++x) {
      const double v = qGray(image.pixel(x, y));
      sum += v;
      sum2 += v * v;
      ++n;
    }
  return std::sqrt(std::max(sum2 / n - (sum / n) * (sum / n), 0.0));
}

// Red pixels along the arrow's shaft, which runs through the middle of `shaft`.
int red_pixels(const QImage& image, QRect shaft) {
  int count = 0;
  for (int y = shaft.top(); y <= shaft.bottom(); ++y)
    for (int x = shaft.left(); x <= shaft.right(); ++x) count += reddish(image.pixelColor(x, y));
  return count;
}

// Scales a rectangle of canvas fractions to an image.
QRect part(const QImage& image, double x0, double y0, double x1, double y1) {
  return QRect(QPoint(int(x0 * image.width()), int(y0 * image.height())),
               QPoint(int(x1 * image.width()) - 1, int(y1 * image.height()) - 1));
}

TEST_F(DrawingWindowTest, ArrowAndBlurShowOnThePreviewAndInTheExport) {
  checkerboard_recording(3);
  open();
  show_tab("drawing");
  QWidget* overlay = find(window, "video-drawing-overlay");
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(overlay->cursor().shape(), Qt::ArrowCursor);  // the select tool draws nothing
  const QImage plain = window->playback().current_frame();

  // The redaction style first: afterwards the panel shows the selected arrow's style.
  click(find(window, "drawing-tool-redact"));
  choose(find<QComboBox>(window, "drawing-redact-style"), "Blur");
  click(find(window, "drawing-tool-arrow"));
  EXPECT_EQ(overlay->cursor().shape(), Qt::CrossCursor);
  // A horizontal arrow across the top half.
  drag(overlay, {0.1, 0.3}, {0.6, 0.3});
  ASSERT_TRUE(window->pending_annotation());
  // The arrow being drawn shows over the video before it is released.
  settle();
  const QImage drawing_arrow = overlay->grab().toImage();
  int red_while_drawing = 0;
  for (int x = int(0.15 * drawing_arrow.width()); x < int(0.55 * drawing_arrow.width()); ++x)
    for (int dy = -3; dy <= 3; ++dy)
      red_while_drawing += reddish(drawing_arrow.pixelColor(x, int(0.3 * drawing_arrow.height()) + dy));
  EXPECT_GT(red_while_drawing, 50) << "the pending arrow";
  release(overlay, {0.6, 0.3});
  ASSERT_EQ(window->document().state().drawing_segments.size(), 1u);
  const model::DrawingSegment arrow = window->document().state().drawing_segments[0];
  EXPECT_EQ(arrow.annotations.at(0).kind(), editor::AnnotationKind::Arrow);
  EXPECT_EQ(arrow.start_time, 0);
  EXPECT_EQ(arrow.end_time, 3);
  EXPECT_EQ(arrow.canvas_width, 320);
  EXPECT_EQ(window->document().drawing_options().tool, "select");
  ASSERT_TRUE(test::run_until([&] { return find(window, QString::fromStdString("clip-" + arrow.id)) != nullptr; }));

  // A blur over the lower right quarter; its preview shows while dragging.
  click(find(window, "drawing-tool-redact"));
  overlay = find(window, "video-drawing-overlay");
  drag(overlay, {0.9, 0.9}, {0.55, 0.55});
  settle();
  const QImage dragging = overlay->grab().toImage();
  screenshot("drawing-blur-dragging");
  release(overlay, {0.55, 0.55});
  ASSERT_EQ(window->document().state().drawing_segments.size(), 2u);
  EXPECT_EQ(window->document().undo_stack().size(), 2u);  // one step per drawing
  const QRect blurred_overlay = part(dragging, 0.62, 0.62, 0.85, 0.85);
  EXPECT_LT(spread(dragging, blurred_overlay), 30) << "the pending blur's preview";
  screenshot("drawing-drawn");

  const QImage preview = frame_at(1.0);
  preview.save(QString::fromStdString((artifacts_dir() / "video-drawing-preview-frame.png").string()));
  EXPECT_GT(red_pixels(preview, part(preview, 0.2, 0.27, 0.45, 0.33)), 0);
  EXPECT_EQ(red_pixels(plain, part(plain, 0.2, 0.27, 0.45, 0.33)), 0);
  EXPECT_LT(spread(preview, part(preview, 0.62, 0.62, 0.85, 0.85)), 30);
  EXPECT_GT(spread(preview, part(preview, 0.05, 0.6, 0.4, 0.9)), 60) << "outside the blur the squares stay";

  const fs::path out = export_movie("drawn.mp4");
  const QImage exported = frame_of(out, 1.0, "drawn");
  ASSERT_FALSE(exported.isNull());
  EXPECT_GT(red_pixels(exported, part(exported, 0.2, 0.27, 0.45, 0.33)), 0);
  EXPECT_LT(spread(exported, part(exported, 0.62, 0.62, 0.85, 0.85)), 30);
  EXPECT_GT(spread(exported, part(exported, 0.05, 0.6, 0.4, 0.9)), 60);

  // Undo takes the blur away in one step.
  window->document().undo();
  EXPECT_EQ(window->document().state().drawing_segments.size(), 1u);
}

TEST_F(DrawingWindowTest, PressesThatDrawNothing) {
  checkerboard_recording(3);
  open();
  show_tab("drawing");
  QWidget* overlay = find(window, "video-drawing-overlay");
  ASSERT_NE(overlay, nullptr);
  // A line that never moves, and the select tool, add nothing.
  click(find(window, "drawing-tool-line"));
  QTest::mousePress(overlay, Qt::LeftButton, Qt::NoModifier, overlay->rect().center());
  release(overlay, {0.5, 0.5});
  click(find(window, "drawing-tool-select"));
  drag(overlay, {0.2, 0.2}, {0.6, 0.6});
  release(overlay, {0.6, 0.6});
  EXPECT_TRUE(window->document().state().drawing_segments.empty());
  // A press on the bars beside the frame starts nothing.
  click(find(window, "drawing-tool-rectangle"));
  QWidget* preview = find(window, "video-editor-preview");
  const QPoint bar = overlay->geometry().topLeft() - QPoint(6, -overlay->height() / 2);
  ASSERT_GE(bar.x(), 0) << "the preview is wider than the frame";
  QTest::mousePress(preview, Qt::LeftButton, Qt::NoModifier, bar);
  QTest::mouseRelease(preview, Qt::LeftButton, Qt::NoModifier, bar + QPoint(0, 20));
  settle();
  EXPECT_TRUE(window->document().state().drawing_segments.empty());
  // A pen stroke keeps the pen.
  click(find(window, "drawing-tool-pen"));
  drag(overlay, {0.2, 0.2}, {0.4, 0.5});
  release(overlay, {0.4, 0.5});
  ASSERT_EQ(window->document().state().drawing_segments.size(), 1u);
  EXPECT_EQ(window->document().drawing_options().tool, "pen");
  EXPECT_GT(window->document().state().drawing_segments[0].annotations.at(0).get_if<editor::Annotation::Pen>()->points.size(), 4u);
}

// Shift held while drawing a pen stroke keeps it on a straight line from
// where it began, along the axis the hand moved most; without Shift it
// follows the hand.
TEST_F(DrawingWindowTest, ShiftStraightensAPenStroke) {
  checkerboard_recording(3);
  open();
  show_tab("drawing");
  click(find(window, "drawing-tool-pen"));
  QWidget* overlay = find(window, "video-drawing-overlay");
  const auto stroke_points = [&](std::size_t index) {
    return window->document().state().drawing_segments.at(index).annotations.at(0).get_if<editor::Annotation::Pen>()->points;
  };
  drag(overlay, {0.2, 0.3}, {0.7, 0.4}, Qt::ShiftModifier);
  release(overlay, {0.7, 0.4}, Qt::ShiftModifier);
  ASSERT_EQ(window->document().state().drawing_segments.size(), 1u);
  const std::vector<double> straight = stroke_points(0);
  ASSERT_GE(straight.size(), 4u);
  for (std::size_t i = 1; i < straight.size(); i += 2) EXPECT_DOUBLE_EQ(straight[i], straight[1]) << "point " << i / 2;
  EXPECT_GT(straight[straight.size() - 2] - straight[0], 0.4 * 320 * 0.9) << "it reaches the end of the drag";

  drag(overlay, {0.2, 0.6}, {0.7, 0.7});
  release(overlay, {0.7, 0.7});
  ASSERT_EQ(window->document().state().drawing_segments.size(), 2u);
  const std::vector<double> free_hand = stroke_points(1);
  bool wobbles = false;
  for (std::size_t i = 3; i < free_hand.size(); i += 2) wobbles |= free_hand[i] != free_hand[1];
  EXPECT_TRUE(wobbles) << "without Shift the stroke follows the hand";
}

TEST_F(DrawingWindowTest, ANewDrawingEndsAtTheEndOfTheVideo) {
  checkerboard_recording(10);
  open();
  show_tab("drawing");
  window->playback().seek(9);
  click(find(window, "drawing-tool-rectangle"));
  QWidget* overlay = find(window, "video-drawing-overlay");
  drag(overlay, {0.2, 0.2}, {0.4, 0.4});
  release(overlay, {0.4, 0.4});
  ASSERT_EQ(window->document().state().drawing_segments.size(), 1u);
  const double duration = window->document().edited_duration();
  EXPECT_NEAR(duration, 10, 0.1);
  EXPECT_DOUBLE_EQ(window->document().state().drawing_segments[0].start_time, duration - 3);
  EXPECT_DOUBLE_EQ(window->document().state().drawing_segments[0].end_time, duration);
}

TEST_F(DrawingWindowTest, TextIsTypedIntoThePanelAndNumbersCountOn) {
  checkerboard_recording(3);
  open();
  const QImage plain = frame_at(1.0);
  show_tab("drawing");
  click(find(window, "drawing-tool-text"));
  QWidget* overlay = find(window, "video-drawing-overlay");
  ASSERT_NE(overlay, nullptr);
  QTest::mouseClick(overlay, Qt::LeftButton, Qt::NoModifier, overlay->rect().center());
  settle();
  ASSERT_EQ(window->document().state().drawing_segments.size(), 1u);
  // The panel's field of the new text drawing takes the keys.
  QLineEdit* field = nullptr;
  ASSERT_TRUE(test::run_until([&] {
    field = find<QLineEdit>(window, "drawing-text");
    return field && field->hasFocus();
  }));
  QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(field, "Hi");
  settle();
  const auto* text = window->document().state().drawing_segments[0].annotations.at(0).get_if<editor::Annotation::Text>();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text, "Hi");
  EXPECT_EQ(text->background_color, "rgba(0, 0, 0, 0.75)");
  // The preview shows the text's box where it was placed.
  const QImage with_text = frame_at(1.0);
  ASSERT_EQ(with_text.size(), plain.size());
  const QPoint placed(plain.width() / 2, plain.height() / 2);
  int changed = 0;
  for (int y = placed.y() - 10; y < placed.y() + 30; ++y)
    for (int x = placed.x() - 10; x < placed.x() + 40; ++x)
      if (with_text.pixel(x, y) != plain.pixel(x, y)) ++changed;
  EXPECT_GT(changed, 200) << "the text does not show on the preview";

  // Number markers count every marker of every drawing.
  for (const char* expected : {"1", "2"}) {
    // The panel is built again after each edit; its new buttons show a turn later.
    ASSERT_TRUE(test::run_until([&] { return find(window, "drawing-tool-number") != nullptr; }));
    click(find(window, "drawing-tool-number"));
    ASSERT_TRUE(test::run_until([&] { return (overlay = find(window, "video-drawing-overlay")) != nullptr; }));
    QTest::mouseClick(overlay, Qt::LeftButton, Qt::NoModifier, overlay->rect().center() + QPoint(80, 60));  // clear of the text
    settle();
    const auto* number =
        window->document().state().drawing_segments.back().annotations.at(0).get_if<editor::Annotation::Number>();
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->display_value, expected);
  }
  screenshot("drawing-text-numbers");
}

}  // namespace
}  // namespace marvokel::video_editor
