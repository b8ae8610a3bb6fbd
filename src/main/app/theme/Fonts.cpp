#include "app/theme/Fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QWidget>

#include <algorithm>
#include <system_error>
#include <vector>

#include <fmt/format.h>

namespace marvokel::theme {
namespace {

const QString kGeist = QStringLiteral("Geist");
const QString kGeistMono = QStringLiteral("Geist Mono");

}  // namespace

QStringList geist_families() { return {kGeist, QStringLiteral("DejaVu Sans")}; }
QStringList geist_mono_families() { return {kGeistMono, QStringLiteral("DejaVu Sans Mono")}; }

void geist_font(QWidget* element) {
  QFont font = element->font();
  font.setFamilies(geist_families());
  element->setFont(font);
}

std::expected<void, std::string> register_fonts(const std::filesystem::path& fonts_dir) {
  std::error_code error;
  std::vector<std::filesystem::path> files;
  for (std::filesystem::directory_iterator it(fonts_dir, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.starts_with("Geist") && (name.ends_with(".ttf") || name.ends_with(".otf"))) files.push_back(it->path());
  }
  if (error) return std::unexpected(fmt::format("{}: {}", fonts_dir.string(), error.message()));
  if (files.empty()) return std::unexpected(fmt::format("no Geist font files in {}", fonts_dir.string()));
  std::ranges::sort(files);

  bool sans = false, mono = false;
  for (const auto& file : files) {
    const int id = QFontDatabase::addApplicationFont(QString::fromStdString(file.string()));
    if (id < 0) return std::unexpected(fmt::format("{} could not be loaded", file.string()));
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    sans = sans || families.contains(kGeist);
    mono = mono || families.contains(kGeistMono);
  }
  if (!sans) return std::unexpected(fmt::format("no font of the family Geist in {}", fonts_dir.string()));
  if (!mono) return std::unexpected(fmt::format("no font of the family Geist Mono in {}", fonts_dir.string()));
  return {};
}

}  // namespace marvokel::theme
