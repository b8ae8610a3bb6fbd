#include "app/windows/pin/PinWindow.h"

#include <QApplication>
#include <QBuffer>
#include <QCloseEvent>
#include <QColorSpace>
#include <QFile>
#include <QFuture>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QSvgRenderer>
#include <QTimer>
#include <QWindow>
#include <QtConcurrent/QtConcurrentRun>

#include <fmt/format.h>

#include "app/editor/window/OpenEditor.h"
#include "app/intents/ShellActions.h"
#include "app/state/AppContext.h"
#include "app/system/Notification.h"
#include "app/system/memory/IdleReclaim.h"
#include "app/system/native/AspectRatio.h"
#include "app/system/native/Screens.h"
#include "app/ui/icon/Icon.h"
#include "app/ui/icon/IconDocuments.h"
#include "app/ui/icon/IconTable.h"
#include "app/util/JobPool.h"
#include "app/windows/pin/PinGeometry.h"
#include "common/log/Log.h"

namespace marvokel::pin {
namespace {

constexpr int kCloseSize = 24;
constexpr int kCloseInset = 6;
constexpr double kIconSize = 14;

std::string error_text(const std::filesystem::path& path, std::string_view error) {
  return fmt::format("{}: {}", path.string(), error);
}

}  // namespace

void swap_red_blue(std::span<std::uint8_t> pixels) {
  for (std::size_t i = 0; i + 4 <= pixels.size(); i += 4) std::swap(pixels[i], pixels[i + 2]);
}

QImage image_from_pixels(const QImage& rgba8) {
  QImage pixels = rgba8.convertToFormat(QImage::Format_RGBA8888);
  // Rows may be padded: swap per row so padding bytes stay where they are.
  for (int y = 0; y < pixels.height(); ++y)
    swap_red_blue(std::span<std::uint8_t>(pixels.scanLine(y), static_cast<std::size_t>(pixels.width()) * 4));
  // BGRA bytes are ARGB32 words on this little-endian platform.
  QImage display(pixels.constBits(), pixels.width(), pixels.height(), pixels.bytesPerLine(), QImage::Format_ARGB32);
  return display.copy();
}

std::expected<QImage, std::string> load_pin_image(const std::filesystem::path& path) {
  QFile file(QString::fromStdString(path.string()));
  if (!file.open(QIODevice::ReadOnly)) return std::unexpected(error_text(path, file.errorString().toStdString()));
  QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError)
    return std::unexpected(error_text(path, file.errorString().toStdString()));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(true);
  QImage image = reader.read();
  if (image.isNull()) return std::unexpected(error_text(path, reader.errorString().toStdString()));
  // An embedded colour profile is applied; the display image is sRGB.
  if (image.colorSpace().isValid() && image.colorSpace() != QColorSpace(QColorSpace::SRgb))
    image.convertToColorSpace(QColorSpace(QColorSpace::SRgb));
  return image_from_pixels(image);
}

// ---- Opening ---------------------------------------------------------------

void PinWindow::open_for_path(state::AppContext& app, const std::filesystem::path& path) {
  QObject* context = app.continuations.get();
  QTimer::singleShot(0, context, [&app, path, context] {
    util::run_job([path] { return load_pin_image(path); })
        .then(context, [&app](std::expected<QImage, std::string> image) {
          if (!image) {
            notification::notify("Pin failed", image.error());
            return;
          }
          if (!open(app, std::move(*image), std::nullopt))
            notification::notify_static("Pin failed", "Could not open the pinned screenshot");
        });
  });
}

std::vector<PinWindow*> PinWindow::open_pins() {
  std::vector<PinWindow*> pins;
  for (QWidget* window : QApplication::topLevelWidgets())
    if (auto* pin = qobject_cast<PinWindow*>(window); pin && !pin->released_) pins.push_back(pin);
  return pins;
}

bool PinWindow::open(state::AppContext& app, QImage image, std::optional<ReturnTarget> target) {
  double scale = 1;
  QRectF visible = kFallbackFrame;
  const auto displays = native::displays();
  if (!displays.empty()) {
    scale = std::max(1.0, native::display_scale(displays.front()));
    visible = native::visible_frame(displays.front());
  }
  const QSizeF points(image.width() / scale, image.height() / scale);
  const FitSize fit = fit_size(points, visible.size());
  const int open_count = static_cast<int>(open_pins().size());
  const QPointF origin = cascade_position(visible, fit.size, open_count);

  auto* window = new PinWindow(app, std::move(image), std::move(target));
  window->setMinimumSize(minimum_size(visible.size()).toSize());
  window->setGeometry(QRectF(origin, fit.size).toRect());
  window->show();
  if (!window->windowHandle()) {
    window->released_ = true;  // nothing to hand back: it never opened
    delete window;
    return false;
  }
  window->setWindowTitle(QStringLiteral("Marvokel pinned screenshot"));
  state::DockState::show_for_window(window, app);
  const double w = std::max(points.width(), 1.0);
  const double h = std::max(points.height(), 1.0);
  if (fit.exact) native::set_content_aspect_ratio(window, w, h);
  return true;
}

PinWindow::PinWindow(state::AppContext& app, QImage image, std::optional<ReturnTarget> target)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint),
      app_(app),
      image_(std::move(image)),
      target_(std::move(target)) {
  setAttribute(Qt::WA_DeleteOnClose);
  setMouseTracking(true);
}

PinWindow::~PinWindow() = default;

// ---- Drawing and the pointer -----------------------------------------------

QRect PinWindow::close_button_rect() const {
  return {width() - kCloseInset - kCloseSize, kCloseInset, kCloseSize, kCloseSize};
}

void PinWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(rect(), image_);
  if (!hovered_) return;
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF button = close_button_rect();
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0, 0, 0, static_cast<int>(255 * 0.55)));
  painter.drawRoundedRect(button, 6, 6);
  if (const auto path = icon::lookup_path("x", kIconSize)) {
    const double ratio = devicePixelRatioF();
    const int pixels = static_cast<int>(std::ceil(kIconSize * ratio));
    QSvgRenderer renderer(QByteArray::fromStdString(icon::icon_document(path->path, icon::kDefaultStrokeWidth).bytes));
    const QImage glyph = icon::render_tinted(renderer, QSize(pixels, pixels), Qt::white);
    painter.drawImage(QRectF(button.center().x() - kIconSize / 2, button.center().y() - kIconSize / 2, kIconSize,
                             kIconSize),
                      glyph);
  }
}

void PinWindow::enterEvent(QEnterEvent*) {
  hovered_ = true;
  update();
}

void PinWindow::leaveEvent(QEvent*) {
  hovered_ = false;
  update();
}

void PinWindow::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  if (hovered_ && close_button_rect().contains(event->position().toPoint())) {
    event->accept();
    close_pin();
    return;
  }
  // A single press on the image moves the window with the pointer.
  if (windowHandle()) windowHandle()->startSystemMove();
  event->accept();
}

// ---- Closing ---------------------------------------------------------------

void PinWindow::release() {
  if (released_) return;
  released_ = true;
  image_ = QImage();
  return_to_editor();
}

void PinWindow::return_to_editor() {
  auto target = std::exchange(target_, std::nullopt);
  if (!target) return;
  // The editor reopens on the file with the document the pin was made from:
  // an image without a history entry has nowhere else to keep it.
  if (target->editor_state) {
    auto stored = editor::PersistedEditorState::from_json(*target->editor_state);
    if (stored) {
      editor::open_image_path(app_, target->path, std::move(*stored));
      return;
    }
    log::warning("editor", "ignoring the document kept for {}: {}", target->path.string(), stored.error());
  }
  if (app_.actions.open_image_path) app_.actions.open_image_path(target->path, true);
  else intents::log_unhandled(fmt::format("the screenshot editor (for {})", target->path.string()));
}

void PinWindow::close_pin() {
  release();
  memory::trim_malloc_heap();
  close();
}

void PinWindow::closeEvent(QCloseEvent* event) {
  // A close from the window manager: the same release, and the close goes on.
  release();
  event->accept();
}

}  // namespace marvokel::pin
