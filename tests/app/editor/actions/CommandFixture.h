#pragma once

// A bare editor state with command hooks that do to the state what the
// window's own operations do, counting the refreshes.
#include <QImage>

#include <string>
#include <utility>
#include <vector>

#include "app/editor/actions/Commands.h"
#include "app/editor/annotations/Annotation.h"

namespace marvokel::actions {

inline editor::Annotation rectangle(std::string id, double x, double y, double w, double h) {
  return editor::Annotation::Rectangle{.id = std::move(id), .x = x, .y = y, .width = w, .height = h,
                                       .stroke = "#FF3B30", .stroke_width = 3};
}

inline editor::Annotation marker(std::string id, double value) {
  return editor::Annotation::Number{.id = std::move(id), .x = 10, .y = 10, .value = value,
                                    .display_value = std::to_string(static_cast<int>(value)), .fill = "#FF3B30",
                                    .size = "medium"};
}

inline std::vector<std::string> ids(const editor::AnnotationList& list) {
  std::vector<std::string> out;
  for (const auto& a : list) out.push_back(a.id());
  return out;
}

inline std::pair<double, double> origin(const editor::Annotation& a) {
  const auto p = a.origin();
  return {p.x, p.y};
}

// "value:label" of each number marker, in list order.
inline std::vector<std::string> marker_labels(const editor::AnnotationList& list) {
  std::vector<std::string> out;
  for (const auto& a : list) {
    if (const auto* n = a.get_if<editor::Annotation::Number>()) {
      out.push_back(std::to_string(static_cast<int>(n->value)) + ":" + n->display_value);
    }
  }
  return out;
}

inline std::vector<std::string> strokes(const editor::AnnotationList& list) {
  std::vector<std::string> out;
  for (const auto& a : list) {
    if (const auto* r = a.get_if<editor::Annotation::Rectangle>()) out.push_back(r->stroke);
  }
  return out;
}

struct CommandFixture {
  editor::EditorState s;
  CommandHooks hooks;
  int refreshes = 0;
  int discards = 0;
  QImage original;

  CommandFixture() {
    s.style.color = "#FF3B30";
    s.style.stroke_width = 3;
    s.style.number_style = "numeric";
    s.style.number_start_value = 1;
    hooks.commit_text_edit = [] {};
    hooks.discard_text_edit = [this] {
      ++discards;
      s.text_editing.reset();
      s.in_progress.reset();
    };
    hooks.finish_interaction = [] {};
    hooks.record_step = [this](editor::AnnotationList list) {
      s.crop_undo.reset();
      s.history.push(std::move(list));
    };
    hooks.rebuild_overlays = [] {};
    hooks.refresh_edge_color = [] {};
    hooks.relayout_layers = [] {};
    hooks.after_change = [this] { ++refreshes; };
  }

  void start(editor::AnnotationList list) { s.history = editor::AnnotationHistory(std::move(list)); }

  // An image whose every pixel differs from its neighbours.
  void set_image(int width, int height) {
    original = QImage(width, height, QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) original.setPixel(x, y, qRgba(x % 256, y % 256, (x / 256) * 16 + y / 256, 255));
    }
    s.image = std::make_shared<const QImage>(original);
    s.image_width = static_cast<float>(width);
    s.image_height = static_cast<float>(height);
  }
  QRgb original_pixel(int x, int y) const { return original.pixel(x, y); }
};

}  // namespace marvokel::actions
