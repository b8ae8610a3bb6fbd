#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QFont>
#include <QString>
#include <QWidget>

#include "daemon/recording/RecordingCaptureWindowRegistry.h"
#include "daemon/recording/control/TooltipPlacement.h"

class QLabel;

namespace marvokel::daemon {

// The app window a tooltip belongs to, as it was when the request came: the
// tooltip shows only while that same window (of the same process) is on screen.
class TooltipOwner {
 public:
  TooltipOwner(std::uint32_t windowID, std::optional<UpRect> fallbackFrame);

  std::uint32_t windowID() const { return windowID_; }
  std::optional<std::int64_t> processID() const { return processID_; }
  // The owner's frame in the bottom-left space; nothing when the owner is not
  // usable. The window's own bounds, else the frame the request stated.
  std::optional<UpRect> frame() const;

 private:
  std::uint32_t windowID_;
  std::optional<UpRect> fallbackFrame_;
  std::optional<std::int64_t> processID_;
};

// One tooltip panel: a rounded label, dark or light, that lets clicks through.
// `text` word-wrapped at `width` into at most `maxLines` lines, each line
// break written out; when more lines would be needed, the last one shows what
// fits of the rest followed by an ellipsis.
QString tooltipLabelText(const QString& text, const QFont& font, double width, int maxLines);

class TooltipPanel final : public QWidget {
 public:
  TooltipPanel(const std::string& text, bool dark);
  QLabel& label() const { return *label_; }
  bool dark() const { return dark_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QLabel* label_;
  bool dark_;
};

// A tooltip that never appears in a recording: its panel is registered with
// the capture-window registry and is made visible only once captures leave it
// out. Sequence numbers keep late requests from bringing back an older
// tooltip. Main thread.
class ProtectedTooltip : public std::enable_shared_from_this<ProtectedTooltip> {
 public:
  using ScreenAt = std::function<std::optional<TooltipScreen>(UpPoint)>;
  using PointSource = std::function<UpPoint()>;
  using FrameSource = std::function<std::optional<UpRect>()>;
  // The answer of a presentation: visible or not, or a failure's description.
  using Done = std::function<void(bool visible, std::optional<std::string> failure)>;

  static constexpr double kLabelMaximumWidth = 360;
  static constexpr int kLabelMaximumLines = 4;

  explicit ProtectedTooltip(RecordingCaptureWindowRegistry& registry = RecordingCaptureWindowRegistry::shared(),
                            ScreenAt screenAt = defaultScreenAt);
  ~ProtectedTooltip();

  // Takes a newer request; retires the panel shown. True when it carries a text.
  bool accept(std::uint64_t sequence, std::uint32_t owner, const std::optional<std::string>& text);
  void show(std::uint64_t sequence, std::uint32_t owner, const std::string& text, bool dark, PointSource point,
            FrameSource ownerFrame, Done done);

  std::uint64_t sequence() const { return sequence_; }
  std::optional<std::uint32_t> owner() const { return owner_; }
  TooltipPanel* panel() const { return panel_.get(); }

  // The screens of the display list, in the bottom-left space.
  static std::optional<TooltipScreen> defaultScreenAt(UpPoint point);
  // The mouse, in the bottom-left space.
  static UpPoint mouseLocation();

 private:
  void present(std::uint64_t sequence, std::uint32_t owner, std::string text, bool dark, PointSource point,
               FrameSource ownerFrame, Done done);
  void presented(std::shared_ptr<TooltipPanel> panel, std::uint64_t sequence, std::uint32_t owner, UpPoint p,
                 std::optional<UpRect> f, TooltipScreen s, PointSource point, FrameSource ownerFrame,
                 std::optional<std::string> failure, Done done);
  void retire(std::shared_ptr<TooltipPanel> panel, std::function<void()> done = nullptr);
  static void retire(RecordingCaptureWindowRegistry& registry, std::weak_ptr<ProtectedTooltip> self,
                     std::shared_ptr<TooltipPanel> panel, std::function<void()> done = nullptr);
  // Sizes the label for the screen and the panel around it.
  static UpSize layout(TooltipPanel& panel, const TooltipScreen& screen);
  static void place(TooltipPanel& panel, UpPoint origin, UpSize size);

  RecordingCaptureWindowRegistry& registry_;
  ScreenAt screenAt_;
  std::uint64_t sequence_ = 0;
  std::uint64_t presentationSequence_ = 0;
  std::optional<std::uint32_t> owner_;
  std::shared_ptr<TooltipPanel> panel_;
};

}  // namespace marvokel::daemon
