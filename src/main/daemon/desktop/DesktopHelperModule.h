#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QImage>
#include <QObject>
#include <QWidget>

#include "daemon/core/Module.h"
#include "platform/Displays.h"

namespace marvokel::daemon {

// One display's cover: an opaque borderless window showing the desktop's
// picture, kept just above the desktop window and below ordinary windows,
// taking the clicks meant for the icons beneath it.
class DesktopCoverWindow final : public QWidget {
 public:
  DesktopCoverWindow(const QRect& frame, std::optional<QImage> picture);
  const std::optional<QImage>& picture() const { return picture_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::optional<QImage> picture_;
};

// "desktop-helper": hides the desktop icons behind one cover window per display, and shows them again.
class DesktopHelperModule final : public ContractModule<protocol::DaemonContract::DesktopHelper> {
 public:
  // How a display's desktop picture is obtained; the default asks the X server.
  using PictureSource = std::function<std::optional<QImage>(const platform::Display&)>;

  explicit DesktopHelperModule(LineWriter& out, PictureSource picture = systemPicture);

  // The cover windows shown now, one per display of the last "hide". Main thread.
  const std::vector<std::unique_ptr<DesktopCoverWindow>>& overlayWindows() const { return overlayWindows_; }

  void handleHide(const std::string& requestId);
  void handleShow(const std::string& requestId);
  void createOverlays();
  void removeOverlays();

  // The desktop picture, else the screen as it looks now.
  static std::optional<QImage> systemPicture(const platform::Display& display);

 private:
  void handleMethod(Method method, const std::optional<protocol::Params>& params,
                    const std::string& requestId) override;

  PictureSource picture_;
  std::vector<std::unique_ptr<DesktopCoverWindow>> overlayWindows_;
  // Work queued on the main thread runs in this object's name: dropped with the module.
  QObject queueContext_;
};

}  // namespace marvokel::daemon
