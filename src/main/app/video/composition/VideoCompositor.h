#pragma once

#include <QImage>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "app/render/RasterCanvas.h"
#include "app/video/composition/cursor/CursorOverlay.h"
#include "app/video/composition/zoom/ZoomMotion.h"
#include "app/video/decoder/DecodedFrame.h"
#include "app/video/keyboard_audio/KeyboardData.h"
#include "app/video/recorder/SideFiles.h"
#include "app/video/subtitles/SubtitleData.h"
#include "app/video/timemap/TimeMap.h"
#include "app/windows/video_editor/model/VideoEditorState.h"

// The frame compositor: one instant of an edited recording as one finished
// picture (background, zoomed screen, cursor, camera bubble, subtitles,
// keyboard overlay, drawings). Pure CPU drawing on a RasterCanvas; the caller
// decodes the screen and camera pictures and hands them in.
//
// Pictures are QImages of premultiplied pixels with their own width and
// height; any premultiplied 32-bit format draws (a decoder's
// Format_ARGB32_Premultiplied BGRA frames need no conversion). Composed
// pictures come back as Format_RGBA8888_Premultiplied, rows top to bottom.
//
// Clocks: callers pass the playback time t (0 is the first output frame).
// With a first-frame still the lead-in L is one frame; zoom, camera, cursor,
// subtitles and keys are placed at the timeline time t − L, drawings at t.
// Recorded times (cursor, subtitles, keys) are reached through the time map.
//
// Threads: a compositor is used by one thread at a time (every render
// changes its zoom and shadow caches); move it between threads freely.
namespace marvokel::composition {

// Everything the compositor is built from; owned by it after construction.
struct CompositorInput {
  model::VideoEditorState state;  // a complete copy, never written back
  std::optional<recorder::CursorData> cursor_data;
  std::shared_ptr<const keyboard_audio::KeyboardData> keyboard_data;  // null when absent
  std::optional<subtitles::SubtitleData> subtitle_data;
  std::optional<QImage> background_image;   // decoded wallpaper.backgroundImage
  std::optional<QImage> first_frame_image;  // decoded firstFrame.imageData
  double source_width = 0;                  // the recording's frame size in pixels
  double source_height = 0;
  double frame_rate = 60;  // output frames per second, at least 1
};

// The decoded pictures of one instant; an absent one leaves its layer out.
struct FrameSources {
  std::optional<QImage> screen;
  std::optional<QImage> camera;
};

// A decoded BGRA frame as a picture without a copy: the image reads the
// frame's shared buffer (Format_ARGB32_Premultiplied is B, G, R, A in memory
// on little-endian machines; decoded frames are opaque) and holds it until
// the image and its copies are gone. None for an empty frame or one whose
// buffer is shorter than width × height pixels.
std::optional<QImage> picture_of(const decoder::DecodedFrame& frame);

struct OutputSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const OutputSize&) const = default;
};

class VideoCompositor {
 public:
  explicit VideoCompositor(CompositorInput input);
  ~VideoCompositor();
  VideoCompositor(VideoCompositor&&) noexcept;
  VideoCompositor& operator=(VideoCompositor&&) noexcept;
  VideoCompositor(const VideoCompositor&) = delete;
  VideoCompositor& operator=(const VideoCompositor&) = delete;

  // The canvas size of a full-size frame: the canvas layout of the wallpaper
  // settings around the recording (or device frame), each side rounded,
  // at least 1 and saturated at 4294967295. Usable before a compositor exists.
  static OutputSize output_size(const CompositorInput& input);

  // exportSettings.frameRate read as a whole number: 60 when it is not one,
  // at least 1.
  static double frame_rate_of(const model::ExportSettings& settings);

  const CompositorInput& input() const { return input_; }
  // Replaces the input (the editor's state sync, new pictures), rebuilding
  // the time map and output size. Zoom caches stay: they check their inputs.
  void replace_input(CompositorInput input);

  std::uint32_t output_width() const { return output_.width; }
  std::uint32_t output_height() const { return output_.height; }
  const video_export::TimeMap& time_map() const { return time_map_; }

  // 1 / frame rate when firstFrame is enabled with image data present
  // (decodable or not); 0 otherwise.
  double lead_in_duration() const;

  // What the frames draw over the screen picture, taken one to one on a
  // canvas of its own size, at any time. `nothing`: no first-frame still,
  // wallpaper, zoom, cursor, camera bubble, subtitles, keys or drawings, so
  // a frame is the decoded picture itself and a whole export of it needs no
  // drawing. `cursor`: the cursor and nothing else. `more`: any other layer,
  // or the screen moved or scaled. Without camera video the bubble draws nothing.
  enum class OverScreen { nothing, cursor, more };
  OverScreen drawn_over_screen(bool has_camera_video) const;

  // The cursor layer's context when the frames draw the screen one to one
  // (no zoom, no device frame): at the canvas origin.
  CursorContext plain_cursor_context() const;

  // Whether the camera bubble shows at playback time t.
  bool camera_visible_at(double t) const;

  // A full-size frame at playback time t. Fails only when the canvas cannot
  // be allocated.
  std::expected<QImage, std::string> render_frame_at(const FrameSources& sources, double t);

  // The frame at width × height. Below the output size, regions touched by
  // pixelate or blur redactions are re-rendered at full size and pasted in,
  // so that they look as in the export. Fails when any canvas cannot be
  // allocated.
  std::expected<QImage, std::string> compose_frame(const FrameSources& sources, std::uint32_t width,
                                                   std::uint32_t height, double t);

  // Draws every layer onto a canvas whose user space is the full-size output
  // (callers wanting another size set a scale transform and shadow_scale first).
  void compose_layers(canvas::RasterCanvas& canvas, const FrameSources& sources, double t);

  // The zoom of the frame at timeline time tl (level 1 and no translation
  // when no view applies).
  ZoomView zoom_at(double tl);

 private:
  CompositorInput input_;
  // Blurred shadow masks kept between frames (the screen's and the bubble's
  // shapes rarely change).
  canvas::ShadowCache screen_shadow_cache_;
  canvas::ShadowCache camera_shadow_cache_;
  video_export::TimeMap time_map_;
  // Per zoom segment id; they check their inputs, so they are never cleared.
  FocusCache focus_cache_;
  FollowPathCache follow_paths_;
  OutputSize output_;
};

// The drawings layer at playback time t: each drawing segment covering t
// (ends inclusive) with a positive canvas size, its annotations scaled from
// the segment's canvas to the output size width × height, in list order.
void draw_drawings(canvas::RasterCanvas& canvas, const model::VideoEditorState& state, std::uint32_t width,
                   std::uint32_t height, double t);

}  // namespace marvokel::composition
