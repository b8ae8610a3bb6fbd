#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/editor/annotations/Annotation.h"
#include "app/editor/export/LayerLayout.h"
#include "app/editor/image_tiles/ImageTiles.h"
#include "app/editor/image_tiles/UiImage.h"
#include "app/video/project/WallpaperSettings.h"

namespace marvokel::editor {

// Widths of the uniform border around the image's content that the stage
// cuts away while the wallpaper's balance option is on (image pixels).
struct BalanceMargins {
  float left = 0, top = 0, right = 0, bottom = 0;
  friend bool operator==(const BalanceMargins&, const BalanceMargins&) = default;
};

// Crop tool: the rectangle is in image pixels; width and height are negative
// while the crop is dragged up or left of its start.
struct CropState {
  bool active = false;
  double x = 0, y = 0, width = 0, height = 0;
};

// What the editor window hands the canvas to draw: a copy pushed after every
// change. The canvas only reads it. Units are image pixels unless stated.
struct EditorCanvasState {
  CropState crop;
  // The drag selection (marquee), normalised.
  std::optional<QRectF> marquee;

  // The document's annotations and the one being drawn.
  AnnotationList annotations;
  std::optional<Annotation> in_progress;
  // Selected annotation ids, in selection order.
  std::vector<std::string> selected_ids;
  // A move of the selection is under way (a move origin list exists).
  bool moving = false;
  // A handle drag is under way (it holds its pre-drag list).
  bool resizing = false;
  // The text annotation being typed into, drawn by the inline editor instead.
  std::optional<std::string> edited_text_id;
  // The current tool's index and the style new annotations take.
  std::uint8_t tool = 0;
  std::string stroke_color;
  double stroke_width = 0;

  // The document's wallpaper, lengths already multiplied by the image scale.
  project::WallpaperSettings wallpaper;
  // The attached image layers, as the layout places them.
  std::vector<window::LayerRecord> layers;

  // Image size (image pixels) and zoom (window points per image pixel).
  float image_width = 0, image_height = 0;
  float zoom = 1;
  // Image pixels per point of the captured display.
  double image_scale = 1;
  std::optional<BalanceMargins> balance_margins;
  // Every alpha byte of the image is 255.
  bool image_opaque = true;

  // The base image: one image, or tiles when a side exceeds 16384 pixels.
  ui_image::SharedUiImage image;
  std::vector<image_tiles::ImageTile> image_tiles;

  // Results of the stage composition job.
  ui_image::SharedUiImage stage_raster;
  std::vector<image_tiles::ImageTile> backdrop_tiles;
  std::vector<image_tiles::ImageTile> stage_tiles;
  ui_image::SharedUiImage frame_layer_image;
  bool layered_stage = false;
  // What stands in for the backdrop until the stage arrives: the backdrop of
  // an earlier stage of another size on the same gradient or picture, or a
  // built-in wallpaper's picture. A picture is scaled to cover the stage, a
  // gradient stretched to it.
  std::shared_ptr<const QImage> backdrop_stand_in;
  bool backdrop_stand_in_picture = false;
  // A background picture that could not be found shows this plain colour
  // until its stage arrives.
  std::optional<QColor> backdrop_solid;

  // The colour found along the image's edges, filling the inset.
  std::optional<std::string> inset_color;
};

}  // namespace marvokel::editor
