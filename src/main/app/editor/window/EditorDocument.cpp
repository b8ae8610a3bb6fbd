#include "app/editor/window/EditorDocument.h"

#include <fmt/format.h>

#include "app/editor/export/CompositionGeometry.h"
#include "app/editor/window/AnnotationIds.h"
#include "app/editor/window/PersistScheduler.h"

namespace marvokel::editor {
namespace {

// RGBA8888, premultiplied: the layout every editor raster works in.
std::shared_ptr<const QImage> editor_image(QImage image) {
  if (image.format() != QImage::Format_RGBA8888_Premultiplied) {
    image = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
  }
  return std::make_shared<const QImage>(std::move(image));
}

bool all_opaque(const QImage& image) {
  if (!image.hasAlphaChannel()) return true;
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < argb.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    for (int x = 0; x < argb.width(); ++x) {
      if (qAlpha(row[x]) != 255) return false;
    }
  }
  return true;
}

void call(const std::function<void()>& f) {
  if (f) f();
}

}  // namespace

EditorDocument::EditorDocument(std::string path, QImage image, PersistedEditorState stored,
                               const config::EditorPreferences& preferences, double display_scale, QObject* owner) {
  auto& s = state_;
  s.path = std::move(path);
  s.opaque = all_opaque(image);
  s.image = editor_image(std::move(image));
  s.image_width = static_cast<float>(s.image->width());
  s.image_height = static_cast<float>(s.image->height());
  s.nominal_scale = display_scale;
  s.pixel_scale = window::effective_pixel_scale(s.image_width, s.image_height, display_scale);
  std::vector<std::string> ids;
  for (const auto& a : stored.annotations) ids.push_back(a.id());
  s.id_counter = window::id_counter_from(ids);
  s.history = AnnotationHistory(std::move(stored.annotations));
  s.wallpaper = std::move(stored.wallpaper);
  s.layers = std::move(stored.layers);
  s.last_persisted = s.snapshot_document();
  s.style = style_from_preferences(preferences);
  s.tool = tool_from_last_tool(preferences.last_tool);
  persist_ = std::make_unique<PersistScheduler>(s.persistence, [this] { state_.last_persisted.reset(); }, owner);
}

EditorDocument::~EditorDocument() = default;

GestureHooks EditorDocument::hooks() const { return view_.hooks ? view_.hooks() : GestureHooks{}; }

void EditorDocument::finish_gesture() {
  auto h = hooks();
  gestures::finish_gesture(state_, h);
}

void EditorDocument::commit_annotations(AnnotationList list) {
  auto h = hooks();
  gestures::commit_annotations(state_, h, std::move(list));
}

void EditorDocument::commit_drag_snapshot(std::optional<AnnotationList> pre_drag, bool unchanged) {
  gestures::commit_drag_snapshot(state_, std::move(pre_drag), unchanged);
}

void EditorDocument::edit_text_annotation(const std::string& id) {
  auto h = hooks();
  gestures::edit_text_annotation(state_, h, id);
}

void EditorDocument::commit_text_edit() {
  auto h = hooks();
  gestures::commit_text_edit(state_, h);
}

void EditorDocument::discard_text_edit() {
  auto h = hooks();
  gestures::discard_text_edit(state_, h);
}

void EditorDocument::set_edited_text(std::string text) {
  auto h = hooks();
  gestures::set_edited_text(state_, h, std::move(text));
}

std::optional<std::string> EditorDocument::annotation_at(QPointF image_point) const {
  return gestures::annotation_at(state_, image_point);
}

std::optional<std::string> EditorDocument::text_annotation_at(QPointF image_point) const {
  return gestures::text_annotation_at(state_, image_point);
}

void EditorDocument::undo() {
  auto h = hooks();
  gestures::undo(state_, h);
  call(view_.render);
}

void EditorDocument::redo() {
  auto h = hooks();
  gestures::redo(state_, h);
  call(view_.render);
}

void EditorDocument::refresh_edge_color() {
  // The detected edge colour only matters to the balanced backdrop; it is
  // worked out by the stage composition when balance is on.
  if (!state_.wallpaper.balance) state_.edge_color.reset();
}

void EditorDocument::add_layer(std::string image_url, double natural_width, double natural_height, AttachEdge edge) {
  const std::string id = fmt::format("layer-{}-{}", state_.layers.size() + 1, ++state_.id_counter);
  state_.layers.push_back(ImageLayer{id, std::move(image_url), natural_width, natural_height, edge});
  call(view_.refresh);
  call(view_.render);
}

void EditorDocument::schedule_persist_if_changed() {
  if (auto snapshot = gestures::take_document_to_persist(state_)) persist_->schedule(state_.path, std::move(*snapshot));
}

void EditorDocument::persist_pending_state() {
  persist_->cancel();
  if (state_.path.empty()) return;
  persist_->write_now(state_.path, state_.snapshot_document());
}

void EditorDocument::release_images() {
  auto& s = state_;
  s.retired_images.clear();
  s.desktop_thumbnail.reset();
  s.desktop_thumbnail_state = ThumbnailState::NotRequested;
  s.desktop_wallpaper.reset();
  s.background_thumbnails.clear();
  s.custom_background_images.clear();
  s.desktop_wallpaper_image.reset();
  s.background_image_loads.clear();
  s.builtin_picture_renders.clear();
  if (s.crop_undo) s.crop_undo->image.reset();
  s.stage = {};
}

}  // namespace marvokel::editor
