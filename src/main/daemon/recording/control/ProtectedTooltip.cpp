#include "daemon/recording/control/ProtectedTooltip.h"

#include <cmath>

#include <QCursor>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include "common/log/Log.h"
#include "daemon/panels/DisplayCoordinates.h"
#include "platform/Displays.h"
#include "platform/Windows.h"

namespace marvokel::daemon {
namespace {

UpRect upRect(const platform::Rect& r, double primaryHeight) {
  return {static_cast<double>(r.x), DisplayCoordinates::cocoaY(r.y, r.height, primaryHeight),
          static_cast<double>(r.width), static_cast<double>(r.height)};
}

// The owner's entry in the window list when it is on screen and not fully transparent.
std::optional<platform::WindowInfo> visibleWindow(std::uint32_t windowID) {
  for (auto& window : platform::listWindows()) {
    if (window.id == windowID) {
      if (!window.onScreen() || !(window.opacity > 0)) return std::nullopt;
      return std::move(window);
    }
  }
  return std::nullopt;
}

}  // namespace

QString tooltipLabelText(const QString& text, const QFont& font, double width, int maxLines) {
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  QStringList lines;
  int rest = -1;  // where the text past the last allowed line starts
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    if (lines.size() == maxLines) {
      rest = layout.lineAt(maxLines - 1).textStart();
      break;
    }
    lines.push_back(text.mid(line.textStart(), line.textLength()).trimmed());
  }
  layout.endLayout();
  if (rest < 0) return lines.join(QLatin1Char('\n'));
  lines.removeLast();
  const QString remainder = text.mid(rest).simplified();
  lines.push_back(QFontMetricsF(font).elidedText(remainder, Qt::ElideRight, width));
  return lines.join(QLatin1Char('\n'));
}

TooltipOwner::TooltipOwner(std::uint32_t windowID, std::optional<UpRect> fallbackFrame)
    : windowID_(windowID), fallbackFrame_(fallbackFrame) {
  if (const auto window = visibleWindow(windowID)) processID_ = window->ownerPid;
}

std::optional<UpRect> TooltipOwner::frame() const {
  // An override-redirect owner (a bar kept above everything) is in no window
  // manager's list: while it exists, the frame the request stated places it.
  if (!processID_) {
    if (fallbackFrame_ && !platform::existingWindows({windowID_}).empty()) return fallbackFrame_;
    return std::nullopt;
  }
  const auto window = visibleWindow(windowID_);
  if (!window || window->ownerPid != processID_) return std::nullopt;
  const auto displays = platform::listDisplays();
  if (!window->bounds.empty() && !displays.empty()) return upRect(window->bounds, displays.front().frame.height);
  // The frame the request stated stands in only when the window list has no
  // bounds for the window.
  return fallbackFrame_;
}

TooltipPanel::TooltipPanel(const std::string& text, bool dark)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint | Qt::WindowTransparentForInput),
      label_(new QLabel(QString::fromStdString(text), this)),
      dark_(dark) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  label_->setWordWrap(true);
  label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  QFont font = label_->font();
  // The small system size.
  if (font.pointSizeF() > 0) {
    font.setPointSizeF(font.pointSizeF() * 11.0 / 13.0);
    label_->setFont(font);
  }
  QPalette palette = label_->palette();
  palette.setColor(QPalette::WindowText, dark ? QColor(255, 255, 255, 217) : QColor(0, 0, 0, 217));
  label_->setPalette(palette);
  setWindowOpacity(0);
}

void TooltipPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), 5, 5);
  painter.fillPath(path, dark_ ? QColor(40, 40, 40, 240) : QColor(246, 246, 246, 240));
}

ProtectedTooltip::ProtectedTooltip(RecordingCaptureWindowRegistry& registry, ScreenAt screenAt)
    : registry_(registry), screenAt_(std::move(screenAt)) {}

ProtectedTooltip::~ProtectedTooltip() {
  if (panel_) registry_.unregisterWindow(*panel_);
}

std::optional<TooltipScreen> ProtectedTooltip::defaultScreenAt(UpPoint point) {
  const auto displays = platform::listDisplays();
  if (displays.empty()) return std::nullopt;
  const double height = displays.front().frame.height;
  for (const auto& display : displays) {
    const TooltipScreen screen{upRect(display.frame, height), upRect(display.workArea, height)};
    if (screen.frame.contains(point)) return screen;
  }
  return std::nullopt;
}

UpPoint ProtectedTooltip::mouseLocation() {
  const QPoint p = QCursor::pos();
  return {static_cast<double>(p.x()), DisplayCoordinates::primaryHeight() - p.y()};
}

bool ProtectedTooltip::accept(std::uint64_t sequence, std::uint32_t owner, const std::optional<std::string>& text) {
  if (sequence <= sequence_) return false;
  sequence_ = sequence;
  presentationSequence_ = sequence;
  if (panel_) {
    // Started here: the registry runs the rest from later turns of its own queue.
    retire(std::exchange(panel_, nullptr));
  }
  owner_ = text ? std::optional(owner) : std::nullopt;
  return text.has_value();
}

void ProtectedTooltip::retire(std::shared_ptr<TooltipPanel> panel, std::function<void()> done) {
  retire(registry_, weak_from_this(), std::move(panel), std::move(done));
}

// Runs to the end without the tooltip: a panel left registered would stay in
// every capture filter after its window is gone. Only the answer needs the tooltip.
void ProtectedTooltip::retire(RecordingCaptureWindowRegistry& registry, std::weak_ptr<ProtectedTooltip> self,
                              std::shared_ptr<TooltipPanel> panel, std::function<void()> done) {
  panel->setWindowOpacity(0);
  registry.waitForScreenshots([&registry, self, panel, done = std::move(done)] {
    panel->hide();
    registry.unregisterWindow(*panel);
    registry.updateFilterIfNeeded([self, done](RecordingCaptureWindowRegistry::Failure failure) {
      if (failure) {
        log::error("tooltip", "failed to update capture exclusions: {}", *failure);
      }
      if (done && !self.expired()) done();
    });
  });
}

UpSize ProtectedTooltip::layout(TooltipPanel& panel, const TooltipScreen& screen) {
  const double m = maximumLabelWidth(screen);
  const QFontMetrics metrics(panel.label().font());
  panel.label().setText(tooltipLabelText(panel.label().text(), panel.label().font(), m, kLabelMaximumLines));
  const QRect fits = metrics.boundingRect(QRect(0, 0, static_cast<int>(m), 80 * kLabelMaximumLines),
                                          Qt::TextWordWrap, panel.label().text());
  const double width = std::min(std::ceil(static_cast<double>(fits.width())), m);
  // At most four lines; the rest is cut.
  const double height =
      std::min(std::ceil(static_cast<double>(fits.height())), static_cast<double>(metrics.lineSpacing() * kLabelMaximumLines));
  panel.label().setGeometry(8, 4, static_cast<int>(width), static_cast<int>(height));
  return {width + 16, height + 8};
}

void ProtectedTooltip::place(TooltipPanel& panel, UpPoint origin, UpSize size) {
  const double top = DisplayCoordinates::topLeftY(origin.y, size.height, DisplayCoordinates::primaryHeight());
  panel.setGeometry(static_cast<int>(std::lround(origin.x)), static_cast<int>(std::lround(top)),
                    static_cast<int>(size.width), static_cast<int>(size.height));
}

void ProtectedTooltip::show(std::uint64_t sequence, std::uint32_t owner, const std::string& text, bool dark,
                            PointSource point, FrameSource ownerFrame, Done done) {
  if (presentationSequence_ != sequence || owner_ != owner || text.empty()) {
    done(false, std::nullopt);
    return;
  }
  registry_.waitForCaptureStartIfNeeded([self = weak_from_this(), sequence, owner, text, dark, point, ownerFrame,
                                         done]() mutable {
    if (auto tooltip = self.lock()) {
      tooltip->present(sequence, owner, std::move(text), dark, std::move(point), std::move(ownerFrame), std::move(done));
    }
  });
}

void ProtectedTooltip::present(std::uint64_t sequence, std::uint32_t owner, std::string text, bool dark,
                               PointSource point, FrameSource ownerFrame, Done done) {
  if (presentationSequence_ != sequence || owner_ != owner) return done(false, std::nullopt);
  const UpPoint p = point();
  const std::optional<UpRect> f = ownerFrame();
  if (f && !f->contains(p)) return done(false, std::nullopt);
  const auto s = screenAt_(p);
  if (!s) return done(false, std::nullopt);

  auto panel = std::make_shared<TooltipPanel>(text, dark);
  const UpSize size = layout(*panel, *s);
  place(*panel, panelOrigin(size, p, f, *s), size);
  panel_ = panel;
  // Marked before it is mapped, so no grab of ours ever sees it.
  panel->winId();
  if (!registry_.registerWindow(*panel)) {
    panel_.reset();
    return done(false, RecordingCaptureFilterError::unavailableWindowNumber().description());
  }
  panel->show();
  registry_.waitForWindowPresentation([self = weak_from_this(), panel, sequence, owner, p, f, s = *s, point, ownerFrame,
                                       done](RecordingCaptureWindowRegistry::Failure failure) mutable {
    if (auto tooltip = self.lock()) {
      tooltip->presented(std::move(panel), sequence, owner, p, f, s, std::move(point), std::move(ownerFrame),
                         std::move(failure), std::move(done));
    }
  });
}

void ProtectedTooltip::presented(std::shared_ptr<TooltipPanel> panel, std::uint64_t sequence, std::uint32_t owner,
                                 UpPoint p, std::optional<UpRect> f, TooltipScreen s, PointSource point,
                                 FrameSource ownerFrame, std::optional<std::string> failure, Done done) {
  const bool stillOurs = panel_ == panel;
  if (failure) {
    if (!stillOurs) return done(false, std::nullopt);
    panel_.reset();
    retire(panel, [done, failure] { done(false, failure); });
    return;
  }
  const UpPoint p2 = point();
  const std::optional<UpRect> f2 = ownerFrame();
  const auto s2 = (presentationSequence_ == sequence && owner_ == owner && stillOurs && (!f2 || f2->contains(p2)))
                      ? screenAt_(p2)
                      : std::nullopt;
  if (!s2) {
    if (!stillOurs) return done(false, std::nullopt);
    panel_.reset();
    retire(panel, [done] { done(false, std::nullopt); });
    return;
  }
  if (*s2 == s) {
    if (!(p2 == p && f2 == f)) {
      const UpSize size{static_cast<double>(panel->width()), static_cast<double>(panel->height())};
      place(*panel, panelOrigin(size, p2, f2, *s2), size);
    }
  } else {
    const UpSize size = layout(*panel, *s2);
    place(*panel, panelOrigin(size, p2, f2, *s2), size);
  }
  panel->setWindowOpacity(1);
  done(true, std::nullopt);
}

}  // namespace marvokel::daemon
