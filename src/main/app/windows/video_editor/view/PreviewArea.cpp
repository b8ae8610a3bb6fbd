#include "app/windows/video_editor/view/PreviewArea.h"

#include <cmath>

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "app/ui/icon/Icon.h"

namespace marvokel::video_editor {
namespace {

constexpr int kPadding = 16;
constexpr int kMinHeight = 84;

QLabel* text_label(const QString& text, int pixels, const QColor& color, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  QFont font = label->font();
  font.setPixelSize(pixels);
  label->setFont(font);
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, color);
  label->setPalette(p);
  return label;
}

}  // namespace

PreviewContent preview_content(const PreviewInputs& inputs, bool thumbnail_exists) {
  if (!inputs.frame.isNull()) return PreviewContent::Frame;
  switch (inputs.load) {
    case PreviewLoad::Loading:
      return thumbnail_exists ? PreviewContent::Thumbnail : PreviewContent::Loading;
    case PreviewLoad::Failed:
      return PreviewContent::Error;
    case PreviewLoad::Loaded:
      break;
  }
  return thumbnail_exists ? PreviewContent::Thumbnail : PreviewContent::Empty;
}

QRect contained_rect(QSize image, QRect box, std::optional<QSize> limit) {
  if (image.isEmpty() || box.isEmpty()) return {};
  double scale = std::min(double(box.width()) / image.width(), double(box.height()) / image.height());
  if (limit && !limit->isEmpty()) {
    scale = std::min({scale, double(limit->width()) / image.width(), double(limit->height()) / image.height()});
  }
  const int w = std::max(1, static_cast<int>(std::lround(image.width() * scale)));
  const int h = std::max(1, static_cast<int>(std::lround(image.height() * scale)));
  return QRect(box.x() + (box.width() - w) / 2, box.y() + (box.height() - h) / 2, w, h);
}

PreviewArea::PreviewArea(const theme::Palette& palette, SizeCallback on_size, QWidget* parent)
    : QWidget(parent), palette_(palette), on_size_(std::move(on_size)) {
  setObjectName(QStringLiteral("video-editor-preview"));
  setMinimumHeight(kMinHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
  layout->addStretch(1);

  const QColor muted = palette_.qcolor(theme::Palette::kMutedText);
  loading_ = new QWidget(this);
  auto* loading_row = new QHBoxLayout(loading_);
  loading_row->setContentsMargins(0, 0, 0, 0);
  loading_row->setSpacing(8);
  auto* spinner = new icon::Loader(QStringLiteral("video-preview-loading"), 16, loading_);
  QPalette spinner_palette = spinner->palette();
  spinner_palette.setColor(QPalette::WindowText, muted);
  spinner->setPalette(spinner_palette);
  loading_row->addWidget(spinner);
  loading_row->addWidget(text_label(QStringLiteral("Loading recording..."), 12, muted, loading_));
  layout->addWidget(loading_, 0, Qt::AlignCenter);

  card_ = message_card(QStringLiteral("video-preview-message"));
  // Across the area, its lines centred inside: an aligned card would get the
  // height of its size hint, not the height its wrapped text needs.
  layout->addWidget(card_);
  layout->addStretch(1);
  refresh({});
}

QWidget* PreviewArea::message_card(const QString& id) {
  auto* card = new QWidget(this);
  card->setObjectName(id);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  const QColor muted = palette_.qcolor(theme::Palette::kMutedText);
  auto* alert = icon::icon_element("alert-circle", 24, card);
  QPalette alert_palette = alert->palette();
  alert_palette.setColor(QPalette::WindowText, muted);
  alert->setPalette(alert_palette);
  column->addWidget(alert, 0, Qt::AlignHCenter);
  card_title_ = text_label({}, 14, palette_.qcolor(theme::Palette::kText), card);
  card_title_->setObjectName(id + QStringLiteral("-title"));
  card_text_ = text_label({}, 12, muted, card);
  card_text_->setObjectName(id + QStringLiteral("-text"));
  card_text_->setAlignment(Qt::AlignCenter);
  card_text_->setWordWrap(true);
  card_detail_ = text_label({}, 12, muted, card);
  card_detail_->setObjectName(id + QStringLiteral("-detail"));
  QFont mono = card_detail_->font();
  mono.setFamilies({QStringLiteral("Geist Mono"), QStringLiteral("DejaVu Sans Mono")});
  card_detail_->setFont(mono);
  column->addWidget(card_title_, 0, Qt::AlignHCenter);
  // The wrapped text takes the card's whole width, the width its height is
  // measured for.
  column->addWidget(card_text_);
  column->addWidget(card_detail_, 0, Qt::AlignHCenter);
  return card;
}

void PreviewArea::refresh(PreviewInputs inputs) {
  inputs_ = std::move(inputs);
  if (inputs_.thumbnail_path != thumbnail_loaded_from_) {
    thumbnail_loaded_from_ = inputs_.thumbnail_path;
    thumbnail_ = QImage();
    if (!thumbnail_loaded_from_.isEmpty() && QFileInfo(thumbnail_loaded_from_).isFile()) {
      thumbnail_.load(thumbnail_loaded_from_);
    }
  }
  content_ = preview_content(inputs_, !thumbnail_.isNull());
  loading_->setVisible(content_ == PreviewContent::Loading);
  const bool error = content_ == PreviewContent::Error;
  card_->setVisible(error || content_ == PreviewContent::Empty);
  if (error) {
    card_title_->setText(QStringLiteral("Could not read this recording"));
    card_text_->setText(QStringLiteral("The video file could not be decoded. Make sure FFmpeg is installed and the "
                                       "recording is not damaged."));
    card_detail_->setText(inputs_.project_path);
    card_detail_->setVisible(!inputs_.project_path.isEmpty());
  } else {
    card_title_->setText(QStringLiteral("No video loaded"));
    card_text_->setText(QStringLiteral("Open a .marvokel project to begin editing."));
    card_detail_->setVisible(false);
  }
  place_overlay();
  update();
}

void PreviewArea::set_overlay(QWidget* overlay) {
  overlay_ = overlay;
  place_overlay();
}

void PreviewArea::place_overlay() {
  if (!overlay_) return;
  const QRect target = image_rect();
  if (overlay_->geometry() != target) overlay_->setGeometry(target);
}

QRect PreviewArea::image_rect() const {
  const QRect box = rect().adjusted(kPadding, kPadding, -kPadding, -kPadding);
  if (content_ == PreviewContent::Frame) return contained_rect(inputs_.frame.size(), box, inputs_.output_size);
  if (content_ == PreviewContent::Thumbnail) return contained_rect(thumbnail_.size(), box, inputs_.output_size);
  return {};
}

void PreviewArea::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette_.qcolor(theme::Palette::kBackground));
  const QRect target = image_rect();
  if (target.isEmpty()) return;
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(target, content_ == PreviewContent::Frame ? inputs_.frame : thumbnail_);
}

void PreviewArea::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place_overlay();
  report_size();
}

void PreviewArea::report_size() {
  const double scale = std::max(devicePixelRatioF(), 1.0);
  const QSize device(static_cast<int>(std::round(width() * scale)), static_cast<int>(std::round(height() * scale)));
  if (device.width() <= 0 || device.height() <= 0 || reported_ == device) return;
  reported_ = device;
  if (on_size_) on_size_(device);
}

}  // namespace marvokel::video_editor
