#pragma once

#include <expected>
#include <string>

#include <QImage>

namespace marvokel::tray_menu {

// The largest channel spread (max - min of R, G, B) of a pixel that counts
// as grey and follows the panel's appearance.
inline constexpr int kGreySpread = 24;

// Repaints the grey and white parts of `image` (made straight RGBA8888) for the
// appearance: white on a dark panel, black on a light one. Alpha and the
// coloured pixels stay as they are.
void recolor_for_appearance(QImage& image, bool dark);

// The tray icon: while recording the black stop glyph unchanged, otherwise
// the normal icon recoloured for the appearance. Fails when the built-in
// picture cannot be decoded.
std::expected<QImage, std::string> tray_icon_image(bool dark, bool recording);

}  // namespace marvokel::tray_menu
