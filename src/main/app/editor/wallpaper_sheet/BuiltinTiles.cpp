#include "app/editor/wallpaper_sheet/BuiltinTiles.h"

#include <cmath>

#include "app/editor/wallpaper_sheet/SheetPainters.h"
#include "app/editor/wallpaper_sheet/SheetTables.h"
#include "app/editor/wallpaper_sheet/SheetWidgets.h"
#include "app/editor/wallpaper_svg/BuiltinWallpapers.h"
#include "app/editor/wallpaper_svg/WallpaperRaster.h"
#include "app/ui/background_controls/BackgroundControls.h"
#include "app/ui/icon/Icon.h"

namespace marvokel::wallpaper_sheet {

void add_builtin_tiles(FlowLayout& grid, QWidget* parent, const project::WallpaperSettings& wallpaper,
                       const theme::Palette& palette, const SendMessage& send) {
  // Drawn at twice the tile size, in the wallpapers' 4:3 shape.
  const auto height = std::int64_t(std::ceil(2 * kTileSizeExact));
  const auto width = std::int64_t(std::ceil(double(height) * 800 / 600));
  for (const auto& builtin : wallpaper_svg::builtin_wallpapers()) {
    const QString id = QString::fromUtf8(builtin.id.data(), qsizetype(builtin.id.size()));
    const QString name = QString::fromUtf8(builtin.name.data(), qsizetype(builtin.name.size()));
    QWidget* content = nullptr;
    if (auto picture = wallpaper_svg::render_cached(builtin.id, builtin.svg, width, height)) {
      auto* fill = new FillPreview(background_controls::kTileCornerRadius);
      fill->set_image(std::move(*picture));
      content = fill;
    } else {
      content = background_controls::placeholder(palette, icon::icon_element("image", 16));
    }
    const bool current = wallpaper.gradient && wallpaper.gradient->id == builtin.id;
    auto* tile = background_controls::tile(
        {QString("wallpaper-builtin-%1").arg(id), kTileSize, current, {}, content,
         [send, value = std::string(builtin.id)] { send(messages::use_builtin_wallpaper(value)); }},
        palette, parent);
    with_tooltip(tile, name);
    grid.addWidget(tile);
  }
}

}  // namespace marvokel::wallpaper_sheet
