#include "app/editor/text_render/TextRender.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <QImage>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>

#include "app/render/RasterCanvas.h"

namespace marvokel::text_render {
namespace {

std::vector<char32_t> scalars(std::string_view text) {
  const QList<uint> ucs4 = QString::fromUtf8(text.data(), qsizetype(text.size())).toUcs4();
  return std::vector<char32_t>(ucs4.begin(), ucs4.end());
}

std::optional<std::vector<unsigned char>> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad() || bytes.empty()) return std::nullopt;
  return bytes;
}

// Rounds halves away from zero.
long round_away(double v) { return std::lround(v); }

std::vector<FontRow> make_table() {
  auto row = [](const char* family, bool bold, std::vector<FontCandidate> candidates) {
    return FontRow{family, bold, std::move(candidates)};
  };
  return {
      row("sans", false,
          {{"C:\\Windows\\Fonts\\segoeui.ttf", 0},
           {"C:\\Windows\\Fonts\\arial.ttf", 0},
           {"/System/Library/Fonts/SFNS.ttf", 0},
           {"/System/Library/Fonts/Supplemental/Arial.ttf", 0},
           {"/System/Library/Fonts/Helvetica.ttc", 0},
           {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0}}),
      row("sans", true,
          {{"C:\\Windows\\Fonts\\segoeuib.ttf", 0},
           {"C:\\Windows\\Fonts\\arialbd.ttf", 0},
           {"/System/Library/Fonts/Supplemental/Arial Bold.ttf", 0},
           {"/System/Library/Fonts/Helvetica.ttc", 1},
           {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", 0}}),
      row("serif", false,
          {{"C:\\Windows\\Fonts\\georgia.ttf", 0},
           {"C:\\Windows\\Fonts\\times.ttf", 0},
           {"/System/Library/Fonts/Supplemental/Georgia.ttf", 0},
           {"/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", 0}}),
      row("serif", true,
          {{"C:\\Windows\\Fonts\\georgiab.ttf", 0},
           {"C:\\Windows\\Fonts\\timesbd.ttf", 0},
           {"/System/Library/Fonts/Supplemental/Georgia Bold.ttf", 0},
           {"/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf", 0}}),
      row("mono", false,
          {{"C:\\Windows\\Fonts\\consola.ttf", 0},
           {"C:\\Windows\\Fonts\\cour.ttf", 0},
           {"/System/Library/Fonts/Menlo.ttc", 0},
           {"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", 0}}),
      row("mono", true,
          {{"C:\\Windows\\Fonts\\consolab.ttf", 0},
           {"C:\\Windows\\Fonts\\courbd.ttf", 0},
           {"/System/Library/Fonts/Menlo.ttc", 1},
           {"/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf", 0}}),
      // Comic Neue (fonts-comic-neue) stands in on Linux.
      row("comic", false,
          {{"C:\\Windows\\Fonts\\comic.ttf", 0},
           {"/System/Library/Fonts/Supplemental/Comic Sans MS.ttf", 0},
           {"/usr/share/fonts/opentype/comic-neue/ComicNeue-Regular.otf", 0}}),
      row("comic", true,
          {{"C:\\Windows\\Fonts\\comicbd.ttf", 0},
           {"/System/Library/Fonts/Supplemental/Comic Sans MS Bold.ttf", 0},
           {"/usr/share/fonts/opentype/comic-neue/ComicNeue-Bold.otf", 0}}),
  };
}

}  // namespace

struct FontRegistry::Library {
  FT_Library handle = nullptr;
  ~Library() {
    if (handle) FT_Done_FreeType(handle);
  }
};

struct Font::Impl {
  std::vector<unsigned char> bytes;  // FreeType reads the face from here
  FT_Face face = nullptr;
  std::mutex mutex;
  bool has_line_metrics = false;
  float units_per_em = 0;
  float ascender = 0;   // font units, positive up
  float descender = 0;  // font units, negative below the baseline

  ~Impl() {
    if (face) FT_Done_Face(face);
  }
};

Font::Font(std::unique_ptr<Impl> impl, std::string family, bool bold)
    : impl_(std::move(impl)), family_(std::move(family)), bold_(bold) {}
Font::~Font() = default;

std::string Font::file_family_name() const {
  return impl_->face->family_name ? std::string(impl_->face->family_name) : std::string();
}

const std::vector<FontRow>& candidate_table() {
  static const std::vector<FontRow> table = make_table();
  return table;
}

FontRegistry::FontRegistry(std::span<const FontRow> table) : library_(std::make_unique<Library>()) {
  if (FT_Init_FreeType(&library_->handle) != 0) {
    library_->handle = nullptr;
    return;
  }
  for (const FontRow& row : table) {
    for (const FontCandidate& candidate : row.candidates) {
      auto bytes = read_file(candidate.path);
      if (!bytes) continue;
      auto impl = std::make_unique<Font::Impl>();
      impl->bytes = std::move(*bytes);
      if (FT_New_Memory_Face(library_->handle, impl->bytes.data(), FT_Long(impl->bytes.size()),
                             FT_Long(candidate.face_index), &impl->face) != 0) {
        impl->face = nullptr;
        continue;
      }
      const FT_Face face = impl->face;
      impl->units_per_em = float(face->units_per_EM);
      impl->ascender = float(face->ascender);
      impl->descender = float(face->descender);
      impl->has_line_metrics =
          FT_IS_SCALABLE(face) && face->units_per_EM > 0 && (face->ascender != 0 || face->descender != 0);
      fonts_.push_back(std::make_unique<Font>(std::move(impl), row.family, row.bold));
      break;
    }
  }
}

FontRegistry::~FontRegistry() {
  // Faces go before their library.
  fonts_.clear();
}

const FontRegistry& FontRegistry::shared() {
  static const FontRegistry registry(candidate_table());
  return registry;
}

const Font* FontRegistry::find_font(std::string_view family, bool bold) const {
  auto find = [&](std::string_view f, bool b) -> const Font* {
    for (const auto& font : fonts_) {
      if (font->family() == f && font->bold() == b) return font.get();
    }
    return nullptr;
  };
  if (const Font* f = find(family, bold)) return f;
  if (const Font* f = find(family, false)) return f;
  if (const Font* f = find("sans", bold)) return f;
  if (const Font* f = find("sans", false)) return f;
  return fonts_.empty() ? nullptr : fonts_.front().get();
}

namespace {

TextMetrics fallback_metrics(std::size_t characters, float font_size) {
  return {0.55f * font_size * float(characters), 0.8f * font_size, 0.2f * font_size};
}

// Advance in font units; a character without a glyph takes the missing glyph's.
float advance_units(Font::Impl& font, char32_t c) {
  const FT_UInt glyph = FT_Get_Char_Index(font.face, FT_ULong(c));
  FT_Fixed advance = 0;
  if (FT_Get_Advance(font.face, glyph, FT_LOAD_NO_SCALE, &advance) != 0) return 0;
  return float(advance);
}

TextMetrics metrics_of(const Font* font, const std::vector<char32_t>& chars, float font_size) {
  if (!font || !font->impl().has_line_metrics) return fallback_metrics(chars.size(), font_size);
  Font::Impl& impl = font->impl();
  const float scale = font_size / impl.units_per_em;
  float width = 0;
  {
    std::lock_guard lock(impl.mutex);
    for (char32_t c : chars) width += advance_units(impl, c) * scale;
  }
  return {width, impl.ascender * scale, -impl.descender * scale};
}

}  // namespace

TextMetrics FontRegistry::measure_text(std::string_view text, std::string_view family, bool bold,
                                       float font_size) const {
  return metrics_of(find_font(family, bold), scalars(text), font_size);
}

void FontRegistry::draw_text(canvas::RasterCanvas& canvas, std::string_view text, std::string_view family,
                             bool bold, float font_size, float x, float y, const canvas::ColorF& color,
                             bool center_x, bool center_y) const {
  if (text.empty() || !(font_size > 0)) return;
  const std::vector<char32_t> chars = scalars(text);
  const Font* font = find_font(family, bold);
  const TextMetrics m = metrics_of(font, chars, font_size);
  if (center_x) x -= m.width / 2;
  if (center_y) y += (m.ascent - m.descent) / 2;

  const float px = std::clamp(canvas.transform_scale() * font_size, 1.0f, kMaxDevicePixels);
  const float pad = std::ceil(0.6f * px);
  const float k = px / font_size;
  const double w = std::ceil(double(m.width) * k + 2 * pad);
  const double h = std::ceil(double(m.ascent + m.descent) * k + 2 * pad);
  if (!std::isfinite(w) || !std::isfinite(h) || w > 1e6 || h > 1e6) return;
  QImage offscreen(std::max(int(w), 1), std::max(int(h), 1), QImage::Format_RGBA8888_Premultiplied);
  if (offscreen.isNull() || !font) return;
  offscreen.fill(0);

  const auto [r8, g8, b8, a8] = color.to_rgba8();
  const double baseline = double(m.ascent) * k + pad;
  double pen = pad;
  const int ow = offscreen.width(), oh = offscreen.height();
  {
    Font::Impl& impl = font->impl();
    std::lock_guard lock(impl.mutex);
    if (FT_Set_Char_Size(impl.face, 0, FT_F26Dot6(std::lround(px * 64)), 72, 72) != 0) return;
    for (char32_t c : chars) {
      const FT_UInt index = FT_Get_Char_Index(impl.face, FT_ULong(c));
      if (FT_Load_Glyph(impl.face, index, FT_LOAD_RENDER | FT_LOAD_NO_HINTING) != 0) continue;
      const FT_GlyphSlot slot = impl.face->glyph;
      const FT_Bitmap& bitmap = slot->bitmap;
      if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
        const int xmin = slot->bitmap_left;
        const int top = slot->bitmap_top;  // = ymin + height
        for (unsigned row = 0; row < bitmap.rows; ++row) {
          const unsigned char* src = bitmap.buffer + std::ptrdiff_t(row) * bitmap.pitch;
          const long Y = round_away(baseline - top + row);
          if (Y < 0 || Y >= oh) continue;
          std::uint8_t* line = offscreen.scanLine(int(Y));
          for (unsigned i = 0; i < bitmap.width; ++i) {
            const unsigned v = src[i];
            if (v == 0) continue;
            const long X = round_away(pen + xmin + i);
            if (X < 0 || X >= ow) continue;
            const unsigned a = std::min<unsigned>(255, unsigned(round_away(v / 255.0 * a8)));
            std::uint8_t* p = line + X * 4;
            // Overlapping glyphs keep the stronger coverage.
            if (a > 0 && a > p[3]) {
              p[0] = std::uint8_t(a * r8 / 255);
              p[1] = std::uint8_t(a * g8 / 255);
              p[2] = std::uint8_t(a * b8 / 255);
              p[3] = std::uint8_t(a);
            }
          }
        }
      }
      pen += double(slot->linearHoriAdvance) / 65536.0;
    }
  }

  const canvas::Transform placement =
      canvas::Transform::translation(x - pad / k, y - (m.ascent + pad / k)).concat(canvas::Transform::scaling(1 / k, 1 / k));
  canvas.draw_image_shadow(offscreen, placement, canvas::SamplingQuality::Bilinear);
}

const Font* find_font(std::string_view family, bool bold) { return FontRegistry::shared().find_font(family, bold); }

TextMetrics measure_text(std::string_view text, std::string_view family, bool bold, float font_size) {
  return FontRegistry::shared().measure_text(text, family, bold, font_size);
}

void draw_text(canvas::RasterCanvas& canvas, std::string_view text, std::string_view family, bool bold,
               float font_size, float x, float y, const canvas::ColorF& color, bool center_x, bool center_y) {
  FontRegistry::shared().draw_text(canvas, text, family, bold, font_size, x, y, color, center_x, center_y);
}

QString font_family_name(std::string_view family) {
  // The fontconfig names of the files the registry loads on Linux, so that
  // text on screen matches the exported pixels.
  if (family == "serif") return QStringLiteral("DejaVu Serif");
  if (family == "mono") return QStringLiteral("DejaVu Sans Mono");
  if (family == "comic") return QStringLiteral("Comic Neue");
  return QStringLiteral("DejaVu Sans");
}

}  // namespace marvokel::text_render
