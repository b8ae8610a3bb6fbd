#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include <QByteArray>

// Reads and writes the desktop's clipboard. UI thread only; each write
// replaces the clipboard's whole content.
namespace marvokel::clipboard {

// The encoded bytes of the clipboard's image entry ("image/png" first, else
// the first other "image/..." entry), or none when it holds no image.
std::optional<QByteArray> read_image();

// One image item of the given MIME type ("image/png").
void write_image(const QByteArray& encoded, std::string_view mime_type);

void write_text(std::string_view text);

// File items, as file managers paste them: file URLs plus the GNOME
// "copy" list. False when the clipboard is not available.
bool write_file_urls(const std::filesystem::path& path);

}  // namespace marvokel::clipboard
