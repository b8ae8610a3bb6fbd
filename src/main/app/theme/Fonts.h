#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include <QStringList>

class QWidget;

namespace marvokel::theme {

// Families in order of preference: the bundled Geist, then DejaVu when the
// bundled files are missing or failed to register.
QStringList geist_families();
QStringList geist_mono_families();

// Sets the "Geist" family (with its fallback) on a window's root element.
void geist_font(QWidget* element);

// Registers every Geist and Geist Mono font file in `fonts_dir` with Qt.
// Fails when the folder holds none or Qt rejects a file; the caller logs it.
std::expected<void, std::string> register_fonts(const std::filesystem::path& fonts_dir);

}  // namespace marvokel::theme
