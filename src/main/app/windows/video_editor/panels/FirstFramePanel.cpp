// The first-frame tab: an image shown before the recording.
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

#include "app/windows/video_editor/VideoEditorWindow.h"
#include "app/windows/video_editor/panels/PanelKit.h"
#include "app/windows/video_editor/panels/SharedElements.h"
#include "app/ui/primitives/Button.h"

namespace marvokel::panels {
namespace {

// The chosen image filling a 16:9 box, cropped to cover it.
class CoverPreview : public QWidget {
 public:
  CoverPreview(QImage image, const theme::Palette& palette)
      : image_(std::move(image)),
        card_(palette.qcolor(theme::Palette::kSurface)),
        border_(palette.qcolor(theme::Palette::kBorder)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return width * 9 / 16; }
  QSize sizeHint() const override { return {256, 144}; }

 protected:
  void resizeEvent(QResizeEvent*) override { setFixedHeight(heightForWidth(width())); }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(border_, 1));
    painter.setBrush(card_);
    painter.drawRoundedRect(box, 8, 8);
    if (image_.isNull()) return;
    QPainterPath clip;
    const QRectF inner = box.adjusted(1, 1, -1, -1);
    clip.addRoundedRect(inner, 7, 7);
    painter.setClipPath(clip);
    const double scale = std::max(inner.width() / image_.width(), inner.height() / image_.height());
    const QSizeF drawn(image_.width() * scale, image_.height() * scale);
    painter.drawImage(QRectF(inner.center() - QPointF(drawn.width() / 2, drawn.height() / 2), drawn), image_);
  }

 private:
  QImage image_;
  QColor card_, border_;
};

}  // namespace

QWidget* render_first_frame_panel(const PanelEnv& env) {
  const model::FirstFrameSettings& first = env.window.document().state().first_frame;
  std::vector<QWidget*> sections;
  sections.push_back(
      panel_header("First Frame", "Add a thumbnail image shown as the first frame of your video", env.palette));
  if (!first.image_data) {
    sections.push_back(row_of({action_button(env, "first-frame-upload", "Upload Image", "frame",
                                             [](Window& w) { w.commands().choose_first_frame_image(); })},
                              8));
  } else {
    QImageReader reader(qs(*first.image_data));
    reader.setAutoTransform(true);
    auto* preview = new CoverPreview(reader.read(), env.palette);
    preview->setObjectName("first-frame-preview");
    sections.push_back(preview);
    auto* remove = trash_icon_button(env.provider, "first-frame-remove", "Remove first frame");
    QObject::connect(remove, &QAbstractButton::clicked, remove,
                     on_window(env.window, [](Window& w) { w.commands().remove_first_frame_image(); }));
    sections.push_back(row_of({action_button(env, "first-frame-replace", "Replace", "frame",
                                             [](Window& w) { w.commands().choose_first_frame_image(); }),
                               remove},
                              8));
    static const ChoicePairs fits = {{"cover", "Cover"}, {"stretch", "Stretch"}};
    sections.push_back(window_select(env, "Fit Mode", "first-frame-fit", fits, first.fit, &Document::set_first_frame_fit));
  }
  return panel_scaffold("first-frame", env.window.sidebar_scroll(), std::move(sections));
}

}  // namespace marvokel::panels
