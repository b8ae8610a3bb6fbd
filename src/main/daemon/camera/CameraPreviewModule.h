#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QObject>
#include <QPointF>
#include <QSizeF>

#include "daemon/camera/CameraPanelPlacement.h"
#include "daemon/camera/CameraPreviewContentView.h"
#include "daemon/camera/CameraPreviewSource.h"
#include "daemon/core/Module.h"
#include "daemon/panels/FloatingPanel.h"
#include "daemon/recording/RecordingCaptureWindowRegistry.h"

namespace marvokel::daemon {

class CameraSystem;

// "camera-preview": the draggable camera bubble above every window, left out
// of the daemon's own recordings. Everything runs on the main thread; show
// and hide finish in later turns of the main loop, so replies may come out
// of request order (a stale show answers {"visible": false}).
class CameraPreviewModule final : public ContractModule<protocol::DaemonContract::CameraPreview> {
 public:
  static constexpr int kPanelSize = 270;
  static constexpr int kPadding = 20;
  // A new panel that the window manager put somewhere other than asked is
  // taken as placed once it stayed there kPlacementWait; kPresentationWait
  // bounds the whole wait for the map and the placement; how often to look.
  static constexpr std::chrono::milliseconds kPlacementWait{500};
  static constexpr std::chrono::milliseconds kPresentationWait{5000};
  static constexpr std::chrono::milliseconds kPlacementPoll{10};

  // Shown or not, or the failure's description.
  using ShowResult = std::expected<bool, std::string>;

  explicit CameraPreviewModule(LineWriter& out, std::shared_ptr<CameraSystem> cameras = nullptr,
                               RecordingCaptureWindowRegistry& registry = RecordingCaptureWindowRegistry::shared());
  ~CameraPreviewModule() override;

  void showPanel(std::optional<std::int64_t> x, std::optional<std::int64_t> y, std::function<void(ShowResult)> done);
  void hidePanel();

  // Placement in the bottom-left space, over the live display list.
  QPointF fittedPanelOrigin(std::optional<QPointF> requestedOrigin, QSizeF size) const;
  PanelPosition position(const QWidget& panel) const;
  void reportPosition(const QWidget& panel);
  void setupMoveTracking(QWidget& panel);
  void stopMoveTracking();

  // Read by tests.
  FloatingPanel* panel() const { return panel_.get(); }
  CameraPreviewContentView* contentView() const { return contentView_; }
  const CameraPreviewSource& source() const { return source_; }
  bool flipped() const { return flipped_; }
  bool isContentProtected() const { return isContentProtected_; }
  bool tracksMoves() const { return moveObserver_ != nullptr; }
  // "none" (0) or "read-only" (1), as the panel was last given.
  static int sharingType(const QWidget& panel);

 private:
  void handleMethod(Method method, const std::optional<protocol::Params>& params,
                    const std::string& requestId) override;
  void handleShow(const std::optional<protocol::Params>& params, const std::string& requestId);
  void handleHide(const std::string& requestId);
  void handleUpdate(const std::optional<protocol::Params>& params, const std::string& requestId);
  void handleSetContentProtection(const std::optional<protocol::Params>& params, const std::string& requestId);

  void reshow(std::uint64_t generation, std::optional<QPointF> requested, std::function<void(ShowResult)> done);
  void presentNew(std::uint64_t generation, std::optional<QPointF> requested, std::function<void(ShowResult)> done);
  void finishPresenting(FloatingPanel& panel);
  void waitUntilPlaced(const std::shared_ptr<FloatingPanel>& panel, QPoint target, std::function<void()> next);
  void tearDown(const std::shared_ptr<FloatingPanel>& panel, CameraPreviewContentView* view);
  void movePanel(QWidget& panel, QPointF cocoaOrigin);
  void applyMirroring();
  void refreshFilterThen(std::function<void()> then);
  std::vector<PanelDisplay> displays(double primaryHeight) const;
  QRectF cocoaFrame(const QWidget& panel, double primaryHeight) const;

  RecordingCaptureWindowRegistry& registry_;
  std::shared_ptr<CameraSystem> cameras_;
  std::shared_ptr<FloatingPanel> panel_;
  CameraPreviewContentView* contentView_ = nullptr;  // owned by panel_
  std::unique_ptr<QObject> moveObserver_;            // its connections and filter are the move tracking
  CameraPreviewSource source_;
  bool flipped_ = false;
  bool isContentProtected_ = false;
  WindowPresentationGeneration presentationGeneration_;
  QObject queueContext_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace marvokel::daemon
