#pragma once

#include <QString>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/render/ColorF.h"

namespace marvokel::canvas {
class RasterCanvas;
}

// Text drawn into pixel buffers (exports, the preview raster, video frames):
// a process-wide registry of system font files by family and weight, text
// measurement, glyph-by-glyph drawing onto a RasterCanvas, and the mapping of
// the document's family ids to the UI's font names.
namespace marvokel::text_render {

// Width, ascent and descent in the units of the font size; ascent and descent
// are both positive.
struct TextMetrics {
  float width = 0;
  float ascent = 0;
  float descent = 0;
};

struct FontCandidate {
  std::string path;
  int face_index = 0;
};

// The files tried in order for one family id and weight.
struct FontRow {
  std::string family;
  bool bold = false;
  std::vector<FontCandidate> candidates;
};

// Family ids stored in text annotations: "sans", "serif", "mono", "comic".
const std::vector<FontRow>& candidate_table();

// One parsed face. Glyph loading is serialised per font, so the registry can
// be shared by every drawing thread.
class Font {
 public:
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  const std::string& family() const { return family_; }
  bool bold() const { return bold_; }
  // The family name stored in the font file itself.
  std::string file_family_name() const;

  struct Impl;
  explicit Font(std::unique_ptr<Impl> impl, std::string family, bool bold);
  Impl& impl() const { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
  std::string family_;
  bool bold_;
};

class FontRegistry {
 public:
  // Loads the first readable, parsable candidate of every row, in table order.
  explicit FontRegistry(std::span<const FontRow> table);
  ~FontRegistry();
  FontRegistry(const FontRegistry&) = delete;
  FontRegistry& operator=(const FontRegistry&) = delete;

  // The process-wide registry of candidate_table(), loaded on first use.
  static const FontRegistry& shared();

  std::size_t size() const { return fonts_.size(); }

  // (family, bold), (family, regular), ("sans", bold) with the requested
  // weight, ("sans", regular),
  // then the first loaded font; null when nothing loaded. Exact and
  // case-sensitive on the family id.
  const Font* find_font(std::string_view family, bool bold) const;

  // Sum of glyph advances (no kerning or shaping) and the font's line
  // metrics; without a usable font 0.55 × size a character, ascent 0.8 × size,
  // descent 0.2 × size.
  TextMetrics measure_text(std::string_view text, std::string_view family, bool bold, float font_size) const;

  // One line of text. (x, y) is the left end of the baseline, or its centre
  // with center_x; with center_y, y is the vertical centre of the text box.
  // Glyphs are rasterised at device size (at most 800 px) and drawn through
  // the canvas, so its shadow, global alpha and clip apply.
  void draw_text(canvas::RasterCanvas& canvas, std::string_view text, std::string_view family, bool bold,
                 float font_size, float x, float y, const canvas::ColorF& color, bool center_x,
                 bool center_y) const;

 private:
  struct Library;
  std::unique_ptr<Library> library_;
  std::vector<std::unique_ptr<Font>> fonts_;
};

// The same through the shared registry.
const Font* find_font(std::string_view family, bool bold);
TextMetrics measure_text(std::string_view text, std::string_view family, bool bold, float font_size);
void draw_text(canvas::RasterCanvas& canvas, std::string_view text, std::string_view family, bool bold,
               float font_size, float x, float y, const canvas::ColorF& color, bool center_x, bool center_y);

// The UI font family showing a family id on screen with the same files the
// registry draws with: "serif", "mono" and "comic" have their own; anything
// else (including "sans" and "") is the sans family.
QString font_family_name(std::string_view family);

// Largest device size glyphs are rasterised at; larger text is scaled up.
inline constexpr float kMaxDevicePixels = 800;

}  // namespace marvokel::text_render
