#include "daemon/camera/CameraPreviewContentView.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWindow>

#include "common/thread/SerialQueue.h"
#include "daemon/recording/CameraDeviceLookup.h"
#include "daemon/recording/CameraSystem.h"

namespace marvokel::daemon {

namespace {

QPainterPath roundedPath(const QRectF& rect) {
  QPainterPath path;
  path.addRoundedRect(rect, CameraPreviewContentView::kCornerRadius, CameraPreviewContentView::kCornerRadius);
  return path;
}

// The black rounded square under the picture.
class BubbleBackground final : public QWidget {
 public:
  explicit BubbleBackground(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(roundedPath(rect()), Qt::black);
  }
};

// BGRA in memory is what QImage calls RGB32 on a little-endian machine.
QImage imageOf(const media::PixelBuffer& buffer) {
  return QImage(buffer.bytes.data(), buffer.width, buffer.height, buffer.stride, QImage::Format_RGB32).copy();
}

template <typename Fn>
void onMainThread(Fn fn) {
  QMetaObject::invokeMethod(qApp, std::move(fn), Qt::QueuedConnection);
}

}  // namespace

// State the camera queue works on; queued work holds it weakly, so that it
// does nothing once the view is gone.
struct CameraPreviewContentView::Shared {
  explicit Shared(std::shared_ptr<CameraSystem> cameras)
      : cameras(std::move(cameras)), cameraQueue(std::make_unique<thread::SerialQueue>("camera-preview")) {}

  std::uint64_t begin() {
    std::lock_guard lock(generationLock);
    return generation.begin();
  }
  void cancel() {
    std::lock_guard lock(generationLock);
    generation.cancel();
  }
  bool isCurrent(std::uint64_t g) {
    std::lock_guard lock(generationLock);
    return generation.isCurrent(g);
  }

  // Camera queue.
  void stopCaptureSession() {
    if (!captureSession) return;
    auto session = std::move(captureSession);
    captureSession.reset();
    ++sessionSerial;
    session->setRuntimeErrorHandler(nullptr);
    if (session->isRunning()) session->stopRunning();
    session->removeInputsAndOutputs();
  }

  const std::shared_ptr<CameraSystem> cameras;
  std::mutex generationLock;
  WindowPresentationGeneration generation;  // guarded by generationLock
  std::unique_ptr<CameraSession> captureSession;  // camera queue only
  std::uint64_t sessionSerial = 0;                // camera queue only: which session is current
  CameraPreviewContentView* view = nullptr;       // main thread only; null once the view is gone
  std::unique_ptr<thread::SerialQueue> cameraQueue;
};

CameraPreviewLayer::CameraPreviewLayer(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void CameraPreviewLayer::setMirrored(bool mirrored) {
  if (mirrored_ == mirrored) return;
  mirrored_ = mirrored;
  update();
}

void CameraPreviewLayer::setImage(QImage image) {
  image_ = std::move(image);
  update();
}

void CameraPreviewLayer::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  if (image_.isNull() || width() <= 0 || height() <= 0) return;
  // Aspect fill: scale until both sides cover the area, centre, crop the rest.
  const double scale = std::max(double(width()) / image_.width(), double(height()) / image_.height());
  const QSizeF drawn(image_.width() * scale, image_.height() * scale);
  const QRectF target((width() - drawn.width()) / 2, (height() - drawn.height()) / 2, drawn.width(), drawn.height());
  if (mirrored_) {
    painter.translate(width(), 0);
    painter.scale(-1, 1);
  }
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(target, image_);
}

CameraPreviewContentView::CameraPreviewContentView(const QRect& frame, bool flipped, int padding,
                                                   std::shared_ptr<CameraSystem> cameras)
    : QWidget(nullptr), isMirrored(flipped), shared_(std::make_shared<Shared>(std::move(cameras))), padding_(padding) {
  shared_->view = this;
  setGeometry(frame);
  setupView();
}

CameraPreviewContentView::~CameraPreviewContentView() {
  shared_->view = nullptr;
  shared_->cancel();
  // The session ends on the camera queue; that work keeps the shared state alive.
  shared_->cameraQueue->async([shared = shared_] { shared->stopCaptureSession(); });
}

void CameraPreviewContentView::setupView() {
  setAttribute(Qt::WA_TranslucentBackground);
  shadowView_ = new BubbleBackground(this);
  container_ = new QWidget(this);
  container_->setAttribute(Qt::WA_TransparentForMouseEvents);
  container_->setAutoFillBackground(true);
  QPalette palette = container_->palette();
  palette.setColor(QPalette::Window, Qt::black);
  container_->setPalette(palette);
  layoutViews();
}

void CameraPreviewContentView::layoutViews() {
  const QRect inner = rect().adjusted(padding_, padding_, -padding_, -padding_);
  shadowView_->setGeometry(inner);
  container_->setGeometry(inner);
  // The rounded square clips the picture and the text.
  container_->setMask(QRegion(roundedPath(QRectF(0, 0, inner.width(), inner.height())).toFillPolygon().toPolygon()));
  if (previewLayer_ != nullptr) previewLayer_->setGeometry(container_->rect());
  if (errorLabel_ != nullptr) {
    const int labelHeight = errorLabel_->heightForWidth(std::max(0, inner.width() - 24));
    const int h = labelHeight > 0 ? labelHeight : errorLabel_->sizeHint().height();
    errorLabel_->setGeometry(12, (inner.height() - h) / 2, std::max(0, inner.width() - 24), h);
  }
}

void CameraPreviewContentView::resizeEvent(QResizeEvent*) { layoutViews(); }

void CameraPreviewContentView::paintEvent(QPaintEvent*) {
  // A soft black shadow 4 below the bubble, fading out over 10.
  constexpr int kShadowRadius = 10;
  constexpr double kShadowOpacity = 0.4;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF inner = QRectF(rect()).adjusted(padding_, padding_, -padding_, -padding_).translated(0, 4);
  for (int step = kShadowRadius; step >= 1; --step) {
    const double alpha = kShadowOpacity * (1.0 - double(step) / (kShadowRadius + 1)) / kShadowRadius * 2;
    painter.fillPath(roundedPath(inner.adjusted(-step, -step, step, step)), QColor::fromRgbF(0, 0, 0, float(alpha)));
  }
}

void CameraPreviewContentView::updateCamera(const CameraPreviewSource& wanted) {
  const std::uint64_t generation = shared_->begin();
  source = wanted;
  if (errorLabel_ != nullptr) {
    delete errorLabel_;
    errorLabel_ = nullptr;
  }
  removePreviewLayer();
  startCamera(wanted, generation);
}

void CameraPreviewContentView::stopCamera() {
  shared_->cancel();
  removePreviewLayer();
  shared_->cameraQueue->async([shared = shared_] { shared->stopCaptureSession(); });
}

void CameraPreviewContentView::drainCameraQueue() { shared_->cameraQueue->sync([] {}); }

QString CameraPreviewContentView::errorText() const { return errorLabel_ != nullptr ? errorLabel_->text() : QString(); }

void CameraPreviewContentView::removePreviewLayer() {
  delete previewLayer_;
  previewLayer_ = nullptr;
}

void CameraPreviewContentView::startCamera(CameraPreviewSource wanted, std::uint64_t generation) {
  std::weak_ptr<Shared> weak = shared_;
  shared_->cameraQueue->async([weak, wanted = std::move(wanted), generation] {
    const auto shared = weak.lock();
    if (!shared || !shared->isCurrent(generation)) return;
    shared->stopCaptureSession();
    if (!shared->isCurrent(generation)) return;

    const auto report = [&](const char* message) {
      onMainThread([weak, message = std::string(message), generation] {
        const auto s = weak.lock();
        if (s && s->view != nullptr) s->view->reportCameraError(message, generation);
      });
    };
    const auto device = CameraDeviceLookup::find(*shared->cameras, wanted.deviceId, wanted.deviceName);
    if (!device) return report("No camera found");
    auto opened = shared->cameras->openSession(*device);
    if (!opened) return report("Camera access denied");
    std::unique_ptr<CameraSession> session = std::move(*opened);
    if (!session->canAddInput()) return report("Could not start camera preview");
    const bool outputAdded = session->addVideoOutput(
        [weak, generation](const CameraFrame& frame) {
          if (!frame.image) return;
          QImage image = imageOf(*frame.image);
          onMainThread([weak, generation, image = std::move(image)]() mutable {
            const auto s = weak.lock();
            if (s && s->view != nullptr) s->view->showFrame(generation, std::move(image));
          });
        },
        *shared->cameraQueue, true);
    if (!outputAdded) return report("Could not start camera preview");
    if (!shared->isCurrent(generation)) {
      session->removeInputsAndOutputs();
      return;
    }

    shared->captureSession = std::move(session);
    const std::uint64_t serial = ++shared->sessionSerial;
    shared->captureSession->setRuntimeErrorHandler([weak, serial, generation](const std::string&) {
      const auto s = weak.lock();
      if (!s) return;
      s->cameraQueue->async([weak, serial, generation] {
        const auto s = weak.lock();
        if (!s || !s->captureSession || s->sessionSerial != serial) return;
        s->stopCaptureSession();
        onMainThread([weak, generation] {
          const auto s = weak.lock();
          if (s && s->view != nullptr) s->view->reportCameraError("Camera preview stopped", generation);
        });
      });
    });
    shared->captureSession->startRunning();
    if (!shared->isCurrent(generation)) {
      shared->stopCaptureSession();
      return;
    }
    if (shared->captureSession->isRunning()) {
      onMainThread([weak, generation] {
        const auto s = weak.lock();
        if (s && s->view != nullptr) s->view->installPreview(generation);
      });
    } else {
      shared->stopCaptureSession();
      report("Could not start camera preview");
    }
  });
}

void CameraPreviewContentView::reportCameraError(const std::string& message, std::uint64_t generation) {
  if (!shared_->isCurrent(generation)) return;
  // Forgetting the source makes the next request for the same camera start it again.
  source.reset();
  removePreviewLayer();
  showError(QString::fromStdString(message));
}

void CameraPreviewContentView::installPreview(std::uint64_t generation) {
  if (!shared_->isCurrent(generation)) return;
  delete errorLabel_;
  errorLabel_ = nullptr;
  removePreviewLayer();
  previewLayer_ = new CameraPreviewLayer(container_);
  previewLayer_->setMirrored(isMirrored);
  previewLayer_->setGeometry(container_->rect());
  previewLayer_->show();
}

void CameraPreviewContentView::showFrame(std::uint64_t generation, QImage image) {
  if (previewLayer_ == nullptr || !shared_->isCurrent(generation)) return;
  previewLayer_->setImage(std::move(image));
}

void CameraPreviewContentView::showError(const QString& message) {
  if (errorLabel_ != nullptr) {
    errorLabel_->setText(message);
    layoutViews();
    return;
  }
  errorLabel_ = new QLabel(message, container_);
  errorLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
  errorLabel_->setAlignment(Qt::AlignCenter);
  errorLabel_->setWordWrap(true);
  QFont font = errorLabel_->font();
  font.setPixelSize(12);
  errorLabel_->setFont(font);
  QPalette palette = errorLabel_->palette();
  palette.setColor(QPalette::WindowText, QColor::fromRgbF(1, 1, 1, 0.9f));
  errorLabel_->setPalette(palette);
  layoutViews();
  errorLabel_->show();
}

void CameraPreviewContentView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  QWindow* handle = window()->windowHandle();
  // The window manager moves the panel when it can; by hand otherwise.
  if (handle != nullptr && handle->startSystemMove()) return;
  dragOffset_ = event->globalPosition().toPoint() - window()->pos();
}

void CameraPreviewContentView::mouseMoveEvent(QMouseEvent* event) {
  if (!dragOffset_) return QWidget::mouseMoveEvent(event);
  window()->move(event->globalPosition().toPoint() - *dragOffset_);
}

void CameraPreviewContentView::mouseReleaseEvent(QMouseEvent* event) {
  dragOffset_.reset();
  QWidget::mouseReleaseEvent(event);
}

}  // namespace marvokel::daemon
