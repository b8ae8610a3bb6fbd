#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QWidget>

#include "daemon/camera/CameraPreviewSource.h"
#include "daemon/panels/ThemeManager.h"
#include "daemon/recording/RecordingCaptureWindowRegistry.h"

namespace marvokel::thread {
class SerialQueue;
}

namespace marvokel::daemon {

class CameraSystem;
class CameraSession;

// The live picture: the newest camera image, filling the area (aspect fill),
// mirrored left-right when asked.
class CameraPreviewLayer final : public QWidget {
 public:
  explicit CameraPreviewLayer(QWidget* parent);
  void setMirrored(bool mirrored);
  bool isMirrored() const { return mirrored_; }
  void setImage(QImage image);
  const QImage& image() const { return image_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool mirrored_ = false;
  QImage image_;
};

// The camera bubble's content: a rounded square with a soft shadow showing
// one camera, or a short text when the camera cannot be used. Starting and
// stopping the camera runs on the view's own camera queue; the main thread
// never waits for the camera.
//
// Main thread: the widgets, `source`, `isMirrored`, updateCamera, stopCamera.
// Camera queue: the capture session. Both: the camera generation, under its lock.
class CameraPreviewContentView final : public QWidget, public ThemedView {
 public:
  static constexpr int kCornerRadius = 65;

  CameraPreviewContentView(const QRect& frame, bool flipped, int padding, std::shared_ptr<CameraSystem> cameras);
  ~CameraPreviewContentView() override;

  // Shows the camera `source` describes, restarting the session.
  void updateCamera(const CameraPreviewSource& source);
  // Stops the picture; the session ends shortly after on the camera queue.
  void stopCamera();
  // Black and white whatever the theme.
  void applyTheme() override {}

  bool isMirrored = false;
  std::optional<CameraPreviewSource> source;
  CameraPreviewLayer* previewLayer() const { return previewLayer_; }
  // The text shown in place of the picture; empty while none is.
  QString errorText() const;

  // Waits until the camera queue has run everything queued so far (tests).
  void drainCameraQueue();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  struct Shared;

  void setupView();
  void layoutViews();
  void startCamera(CameraPreviewSource source, std::uint64_t generation);
  void reportCameraError(const std::string& message, std::uint64_t generation);
  void installPreview(std::uint64_t generation);
  void showError(const QString& message);
  void removePreviewLayer();
  void showFrame(std::uint64_t generation, QImage image);

  std::shared_ptr<Shared> shared_;
  int padding_;
  QWidget* shadowView_ = nullptr;
  QWidget* container_ = nullptr;
  CameraPreviewLayer* previewLayer_ = nullptr;
  QLabel* errorLabel_ = nullptr;
  // Dragging by hand when no window manager takes the move.
  std::optional<QPoint> dragOffset_;
};

}  // namespace marvokel::daemon
