#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QColor>
#include <QObject>
#include <QRect>
#include <QRegion>
#include <QTimer>
#include <QWidget>

#include "daemon/core/Module.h"
#include "daemon/recording/RecordingCaptureWindowRegistry.h"
#include "daemon/recording/RecordingWindowTarget.h"

namespace marvokel::daemon {

// A borderless window above every ordinary window on all workspaces that
// never takes focus or clicks. Created fully transparent.
class RecordingOverlayWindow final : public QWidget {
 public:
  explicit RecordingOverlayWindow(const QRect& frame);
  bool canBecomeKey() const { return false; }
  bool canBecomeMain() const { return false; }
  // The one child that draws the window's content.
  QWidget* contentView() const { return content_; }
  void setContentView(QWidget* view);
  // The part of the window (at a size) that its content paints. The window
  // is cut to that part, again at every resize: without a compositor the
  // clear rest would show black, and with one that stops it would; and
  // captures then rebuild only what lies beneath the painted part.
  void cutToPainted(std::function<QRegion(const QSize&)> painted);
  // True when no compositor blends the window: what it paints is opaque.
  bool unblended() const { return unblended_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void applyCut();

  QWidget* content_ = nullptr;
  std::function<QRegion(const QSize&)> painted_;
  bool unblended_ = false;  // no compositor blends the window
};

// Dims a display except the recorded rectangle (in the view's own coordinates).
// Unblended (no compositor) a dimming would be opaque black over the rest of
// the desktop and the recording controls: the rectangle then gets a frame
// just outside it instead, and other displays nothing.
class RecordingOverlayView final : public QWidget {
 public:
  static constexpr int kFrameWidth = 3;

  explicit RecordingOverlayView(QWidget* parent) : QWidget(parent) {}
  QRect recordingRect;
  bool dimsEntireScreen = false;
  bool unblended = false;

  // What the view paints at `size`: the window is cut to it.
  QRegion painted(const QSize& size) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A thin rounded outline just outside the window being recorded.
class RecordingHighlightView final : public QWidget {
 public:
  RecordingHighlightView(const QColor& color, QWidget* parent) : QWidget(parent), color(color) {}
  double thickness = 1;
  double radius = 8;
  QColor color;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// The area "show" asks for, or the INVALID_PARAMS message.
struct OverlayArea {
  std::int64_t x = 0, y = 0, width = 0, height = 0;
};
std::expected<OverlayArea, std::string> overlayArea(const std::optional<protocol::Params>& params);

// The window "showWindow" outlines and the colour of the outline ("color",
// else the fallback), or the INVALID_PARAMS message.
struct HighlightRequest {
  std::uint32_t windowId = 0;
  QColor color;
};
std::expected<HighlightRequest, std::string> highlightRequest(const std::optional<protocol::Params>& params);

// "recording-overlay": marks what is being recorded (a dimmed surround, or an
// outline that follows a window) with windows that recordings leave out.
class RecordingOverlayModule final : public ContractModule<protocol::DaemonContract::RecordingOverlay> {
 public:
  // How often the outline looks where its window went.
  static constexpr std::chrono::milliseconds kHighlightInterval{1000 / 30};
  static const QColor highlightFallback;

  using Result = std::expected<bool, std::string>;
  using Done = std::function<void(Result)>;

  explicit RecordingOverlayModule(LineWriter& out,
                                  RecordingCaptureWindowRegistry& registry = RecordingCaptureWindowRegistry::shared());
  ~RecordingOverlayModule() override;

  const std::vector<std::shared_ptr<RecordingOverlayWindow>>& windows() const { return windows_; }
  RecordingOverlayWindow* highlightWindow() const { return highlightWindow_.get(); }
  bool tracking() const { return highlightTimer_.isActive(); }

  void showOverlay(OverlayArea area, Done done);
  void showWindowHighlight(std::uint32_t windowId, QColor color, Done done);
  void followHighlight();
  void hideOverlay(const std::function<void()>& answered);

 private:
  void handleMethod(Method method, const std::optional<protocol::Params>& params,
                    const std::string& requestId) override;
  void answer(const std::string& requestId, const Result& result);
  void emitTargetClosed(std::uint32_t windowId);
  void removeOverlayWindows();
  void buildOverlay(std::uint64_t generation, OverlayArea area, Done done);
  void buildHighlight(std::uint64_t generation, std::uint32_t windowId, QColor color, Done done);
  // Pushes the filter once more, ignoring its failure, then finishes.
  void refreshThen(std::function<void()> then);

  RecordingCaptureWindowRegistry& registry_;
  std::vector<std::shared_ptr<RecordingOverlayWindow>> windows_;
  std::shared_ptr<RecordingOverlayWindow> highlightWindow_;
  QTimer highlightTimer_;
  std::optional<RecordingWindowTarget> highlightTarget_;
  WindowPresentationGeneration presentationGeneration_;
  // Work queued on the main thread in this object's name: dropped with the module.
  QObject queueContext_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace marvokel::daemon
