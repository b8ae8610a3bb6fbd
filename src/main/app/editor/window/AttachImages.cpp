#include "app/editor/window/AttachImages.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFuture>
#include <QMimeData>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <array>

#include "app/editor/window/EditorWindow.h"
#include "app/intents/ShellActions.h"
#include "app/render/images/ImageCodec.h"
#include "app/state/AppContext.h"
#include "app/system/Notification.h"
#include "app/util/JobPool.h"
#include "common/encoding/Base64.h"
#include "common/text/Ascii.h"

namespace marvokel::window {
namespace {

using editor::AttachEdge;

std::vector<std::filesystem::path> dragged_files(const QMimeData* mime) {
  std::vector<std::filesystem::path> paths;
  if (!mime || !mime->hasUrls()) return paths;
  for (const QUrl& url : mime->urls())
    if (url.isLocalFile()) paths.emplace_back(url.toLocalFile().toStdString());
  return paths;
}

bool any_attachable(const std::vector<std::filesystem::path>& paths) {
  return std::any_of(paths.begin(), paths.end(), [](const auto& p) { return is_attachable_image(p); });
}

editor::EditorWindow* window_of(QWidget* area) {
  return qobject_cast<editor::EditorWindow*>(area ? area->window() : nullptr);
}

class DropTarget : public QObject {
 public:
  explicit DropTarget(QWidget* area) : QObject(area), area_(area) {
    area->setAcceptDrops(true);
    area->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != area_) return false;
    editor::EditorWindow* window = window_of(area_);
    if (!window) return false;
    switch (event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        const auto paths = dragged_files(drag->mimeData());
        if (paths.empty()) return false;
        drag->acceptProposedAction();
        window->set_pending_attach_edge(any_attachable(paths) ? std::optional(nearest_edge(drag->position(), area_->rect()))
                                                              : std::nullopt);
        return true;
      }
      case QEvent::DragLeave:
        window->set_pending_attach_edge(std::nullopt);
        return true;
      case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const auto paths = dragged_files(drop->mimeData());
        if (paths.empty()) return false;
        drop->acceptProposedAction();
        window->attach_image(paths);
        return true;
      }
      default: return false;
    }
  }

 private:
  QWidget* area_;
};

}  // namespace

bool is_attachable_image(const std::filesystem::path& path) {
  const std::string extension = text::to_ascii_lower(path.extension().string());
  return extension == ".png" || extension == ".jpg" || extension == ".jpeg" || extension == ".gif";
}

AttachEdge nearest_edge(QPointF p, QRectF area) {
  if (!(area.width() > 0) || !(area.height() > 0)) return AttachEdge::Right;
  const double u = (p.x() - area.left()) / area.width();
  const double v = (p.y() - area.top()) / area.height();
  const std::array<std::pair<double, AttachEdge>, 4> distances = {
      {{v, AttachEdge::Top}, {1 - v, AttachEdge::Bottom}, {u, AttachEdge::Left}, {1 - u, AttachEdge::Right}}};
  auto best = distances[0];
  for (const auto& d : distances)
    if (d.first < best.first) best = d;
  return best.second;
}

std::optional<LayerImage> read_layer_image(const std::filesystem::path& path) {
  auto input = images::ImageInput::open_path(path.string());
  if (!input) return std::nullopt;
  // A phone photo attaches the way it was held, as it opens.
  auto decoded = images::decode_image_upright(std::move(*input), false);
  if (!decoded) return std::nullopt;
  auto rgba = images::to_rgba8(*decoded);
  if (!rgba) return std::nullopt;
  auto png = images::encode_png(decoded->width, decoded->height, *rgba);
  if (!png) return std::nullopt;
  return LayerImage{"data:image/png;base64," + encoding::base64_encode(*png), double(decoded->width),
                    double(decoded->height)};
}

void install_attach_drop_target(QWidget* area) { new DropTarget(area); }

}  // namespace marvokel::window

namespace marvokel::editor {

void EditorWindow::set_pending_attach_edge(std::optional<AttachEdge> edge) {
  if (state().pending_attach_edge == edge) return;
  state().pending_attach_edge = edge;
  render();
}

void EditorWindow::attach_image(const std::vector<std::filesystem::path>& paths) {
  const auto edge = std::exchange(state().pending_attach_edge, std::nullopt);
  if (!edge) {
    render();
    return;
  }
  const auto first = std::find_if(paths.begin(), paths.end(), [](const auto& p) { return window::is_attachable_image(p); });
  if (first == paths.end()) {
    render();
    return;
  }
  util::run_job([path = *first] { return window::read_layer_image(path); })
      .then(this, [this, edge = *edge](std::optional<window::LayerImage> image) {
        if (!image) {
          notification::notify("Could not attach", "That file could not be read as an image.");
          render();
          return;
        }
        document().add_layer(std::move(image->data_url), image->width, image->height, edge);
      });
  render();
}

void EditorWindow::start_edge_capture(AttachEdge edge) {
  if (!context_ || !context_->actions.capture_for_editor) {
    intents::log_unhandled("capture and attach");
    return;
  }
  const QPointer<EditorWindow> self(this);
  const bool started = context_->actions.capture_for_editor(this, [self, edge](const std::string& url, int width, int height) {
    if (self) self->document().add_layer(url, width, height, edge);
  });
  if (!started) return;
  state().outputs.capture_mode = false;
  render();
}

}  // namespace marvokel::editor
