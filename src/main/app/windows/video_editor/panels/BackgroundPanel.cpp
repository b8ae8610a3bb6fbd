// The wallpaper tab: the background behind the recording, its padding,
// corners and shadow, the output aspect ratio and the device frame.
#include <cmath>

#include <QPointer>
#include <QVBoxLayout>

#include <fmt/format.h>

#include "app/config/SettingsHandle.h"
#include "app/config/SettingsStore.h"
#include "app/editor/wallpaper_sheet/FlowLayout.h"
#include "app/editor/wallpaper_sheet/SheetPainters.h"
#include "app/editor/wallpaper_svg/BuiltinWallpapers.h"
#include "app/editor/wallpaper_svg/WallpaperRaster.h"
#include "app/state/AppContext.h"
#include "app/ui/background_controls/BackgroundControls.h"
#include "app/ui/icon/Icon.h"
#include "app/ui/primitives/Button.h"
#include "app/ui/primitives/TextStyles.h"
#include "app/windows/video_editor/VideoEditorWindow.h"
#include "app/windows/video_editor/panels/PanelKit.h"

namespace marvokel::panels {
namespace {

// 44.8 px tiles, on whole pixels.
constexpr int kTileSize = 45;
constexpr double kTileSizeExact = 44.8;
constexpr int kBuiltinIdBase = 2000;

struct AspectChoice {
  const char* label;
  double width, height;
};
constexpr AspectChoice kAspects[] = {{"Auto", 0, 0}, {"16:9", 16, 9}, {"9:16", 9, 16},
                                     {"4:3", 4, 3},  {"1:1", 1, 1},   {"21:9", 21, 9}};

// An icon with an optional text below it, in a tile placeholder.
QWidget* icon_content(const PanelEnv& env, std::string_view icon, const QString& text) {
  // A 45 px tile has 37 px inside. A caption too long for 7 px under a 16 px
  // icon ("Use Desktop Wallpaper" takes three lines) gets 6 px under 14 px.
  struct Look {
    int text_pixels, icon_size;
  };
  constexpr Look kLooks[] = {{7, 16}, {6, 14}};
  constexpr int kGap = 1;
  const int inside = kTileSize - 2 * (background_controls::kTileBorderWidth + background_controls::kTilePadding);
  QLabel* label = nullptr;
  Look look = kLooks[0];
  if (!text.isEmpty()) {
    label = panel_text(text, look.text_pixels, env.palette.qcolor(theme::Palette::kMutedText));
    label->setAlignment(Qt::AlignHCenter);
    // Measured in the window's font, as the label will draw it.
    QFont font = env.window.font();
    for (const Look& candidate : kLooks) {
      look = candidate;
      font.setPixelSize(look.text_pixels);
      label->setFont(font);
      if (look.icon_size + kGap + label->heightForWidth(inside) <= inside) break;
    }
    label->setFixedSize(inside, label->heightForWidth(inside));
  }
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(kGap);
  column->addWidget(icon::icon_element(icon, look.icon_size), 0, Qt::AlignHCenter);
  if (label) column->addWidget(label);
  return background_controls::placeholder(env.palette, box);
}

QWidget* picture_content(QImage image) {
  auto* fill = new wallpaper_sheet::FillPreview(background_controls::kTileCornerRadius);
  fill->set_image(std::move(image));
  return fill;
}

background_controls::Tile* make_tile(const PanelEnv& env, const QString& id, bool selected, const QString& label,
                                     QWidget* content, std::function<void(Window&)> action) {
  auto* tile = background_controls::tile({id, kTileSize, selected, label, content, on_window(env.window, std::move(action))},
                                         env.palette);
  tile->setToolTip(background_controls::tile_tooltip(label, selected));
  return tile;
}

std::optional<std::string> gradient_id(const model::VideoWallpaperSettings& wallpaper) {
  if (!wallpaper.gradient || !wallpaper.gradient->is_object()) return std::nullopt;
  const auto it = wallpaper.gradient->find("id");
  if (it == wallpaper.gradient->end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// The aspect button that the stored ratio selects; -1 for none.
int selected_aspect(const model::VideoWallpaperSettings& wallpaper) {
  const auto& ratio = wallpaper.aspect_ratio;
  if (ratio && ratio->is_object()) {
    const auto w = ratio->find("width"), h = ratio->find("height");
    if (w != ratio->end() && h != ratio->end() && w->is_number() && h->is_number()) {
      const double width = w->get<double>(), height = h->get<double>();
      if (width != 0 || height != 0) {
        constexpr double kEpsilon = 0x1p-52;
        for (int i = 0; i < static_cast<int>(std::size(kAspects)); ++i) {
          if (std::abs(kAspects[i].width - width) < kEpsilon && std::abs(kAspects[i].height - height) < kEpsilon)
            return i;
        }
        return -1;
      }
    }
  }
  return 0;
}

QWidget* backgrounds_section(const PanelEnv& env) {
  Window& window = env.window;
  const model::VideoWallpaperSettings& wallpaper = window.document().state().wallpaper;
  const auto stored_gradient = gradient_id(wallpaper);
  std::vector<config::CustomBackground> customs;
  if (const auto settings = state::handles(env.context).settings) {
    customs = settings->store()->snapshot().wallpaper.custom_backgrounds;
  }

  auto* section = new QWidget;
  auto* column = new QVBoxLayout(section);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  auto* add = action_button(env, "video-wallpaper-add", "Add Background", "plus",
                            [](Window& w) { w.commands().add_background_image(); }, "muted");
  add->setToolTip("Add Background");
  column->addWidget(row_of({primitives::title_text_medium("Backgrounds", env.palette), add}, 8, true));

  auto* grid_host = new QWidget;
  grid_host->setObjectName("video-wallpaper-grid");
  auto* grid = new wallpaper_sheet::FlowLayout(6, grid_host);
  grid->setContentsMargins(0, 0, 0, 0);

  grid->addWidget(make_tile(env, "video-wallpaper-none", !wallpaper.enabled, "No Wallpaper",
                            icon_content(env, "ban", "No Wallpaper"), [](Window& w) { w.document().disable_background(); }));

  // The desktop tile: only the desktop's own picture selects it, so a picture
  // added from a file leaves every tile unselected.
  bool custom_image_in_use = false;
  for (const auto& entry : customs) {
    if (const auto* image = std::get_if<config::ImageBackgroundData>(&entry.data))
      custom_image_in_use = custom_image_in_use || wallpaper.background_image == image->image_url;
  }
  const auto& desktop_path = window.commands().desktop_wallpaper_path();
  const bool desktop_selected = wallpaper.enabled && !wallpaper.gradient && wallpaper.background_image &&
                                !custom_image_in_use && desktop_path &&
                                *wallpaper.background_image == desktop_path->string();
  using Thumb = video_editor::VideoEditorCommands::WallpaperThumbnail;
  switch (window.commands().desktop_wallpaper_state()) {
    case Thumb::NotRequested:
    case Thumb::Loading:
      grid->addWidget(background_controls::loading_tile("video-wallpaper-desktop", kTileSize, env.palette));
      break;
    case Thumb::Loaded:
      grid->addWidget(make_tile(env, "video-wallpaper-desktop", desktop_selected, "Desktop Wallpaper",
                                picture_content(window.commands().desktop_wallpaper_thumbnail()),
                                [](Window& w) { w.commands().choose_desktop_background(); }));
      break;
    case Thumb::Failed:
      grid->addWidget(make_tile(env, "video-wallpaper-desktop", desktop_selected, "Use Desktop Wallpaper",
                                icon_content(env, "monitor", "Use Desktop Wallpaper"),
                                [](Window& w) { w.commands().choose_desktop_background(); }));
      break;
  }

  const auto height = static_cast<std::int64_t>(std::ceil(2 * kTileSizeExact));
  const auto width = static_cast<std::int64_t>(std::ceil(static_cast<double>(height) * 800 / 600));
  int index = 0;
  for (const auto& builtin : wallpaper_svg::builtin_wallpapers()) {
    const QString name = qs(builtin.name);
    const bool selected = wallpaper.enabled && stored_gradient == builtin.id;
    QWidget* content = nullptr;
    if (auto picture = wallpaper_svg::render_cached(builtin.id, builtin.svg, width, height)) {
      content = picture_content(std::move(*picture));
    } else {
      content = icon_content(env, "image", name);
    }
    auto* tile = make_tile(env, QString::number(kBuiltinIdBase + index), selected, name, content,
                           [id = std::string(builtin.id)](Window& w) { w.document().set_background_preset(id); });
    tile->setAccessibleName(qs(builtin.id));
    grid->addWidget(tile);
    ++index;
  }

  for (std::size_t i = 0; i < customs.size(); ++i) {
    const auto& entry = customs[i];
    if (const auto* image = std::get_if<config::ImageBackgroundData>(&entry.data)) {
      const bool selected = wallpaper.enabled && wallpaper.background_image == image->image_url;
      grid->addWidget(make_tile(env, QString("video-custom-image-%1").arg(i), selected, "Custom image",
                                icon_content(env, "image", "Custom image"),
                                [url = image->image_url](Window& w) { w.document().set_background_image(url); }));
    } else {
      const auto& gradient = std::get<config::GradientOption>(entry.data);
      const bool selected = wallpaper.enabled && stored_gradient == gradient.id;
      auto* fill = new wallpaper_sheet::FillPreview(background_controls::kTileCornerRadius);
      fill->set_gradient(gradient.colors, gradient.angle);
      grid->addWidget(make_tile(env, QString("video-custom-%1").arg(i), selected, {}, fill,
                                [gradient](Window& w) {
                                  w.document().set_background_gradient(gradient.id, gradient.colors, gradient.angle);
                                }));
    }
  }
  column->addWidget(grid_host);
  return section;
}

}  // namespace

QWidget* render_background_panel(const PanelEnv& env) {
  Window& window = env.window;
  const model::VideoWallpaperSettings& wallpaper = window.document().state().wallpaper;
  std::vector<QWidget*> sections;
  sections.push_back(panel_header("Wallpaper", "Add background and styling to your video", env.palette));
  sections.push_back(backgrounds_section(env));
  if (!wallpaper.enabled) return panel_scaffold("wallpaper", window.sidebar_scroll(), std::move(sections));

  if (window.document().state().recording_type == "ios-device") {
    sections.push_back(
        window_switch(env, "Device Frame", "wallpaper-device-frame", wallpaper.device_frame, &Document::set_device_frame));
    sections.push_back(separator(env.palette));
  }
  sections.push_back(separator(env.palette));

  auto* aspects = new QWidget;
  auto* aspect_column = new QVBoxLayout(aspects);
  aspect_column->setContentsMargins(0, 0, 0, 0);
  aspect_column->setSpacing(8);
  aspect_column->addWidget(background_controls::section_label("Aspect Ratio", env.palette, true));
  std::vector<QWidget*> buttons;
  const int selected = selected_aspect(wallpaper);
  for (int i = 0; i < static_cast<int>(std::size(kAspects)); ++i) {
    const AspectChoice choice = kAspects[i];
    auto* button = primitives::button_from_id(env.provider, QString("video-aspect-%1").arg(choice.label));
    button->content()->addWidget(new QLabel(choice.label));
    button->setText(choice.label);
    button->set_style_name(i == selected ? "video-aspect-selected" : "video-aspect");
    button->setProperty("selected", i == selected);
    button->setToolTip(QString("Aspect ratio %1").arg(choice.label));
    QObject::connect(button, &QAbstractButton::clicked, button, on_window(window, [choice](Window& w) {
                       if (choice.width == 0 && choice.height == 0) {
                         w.document().set_aspect_ratio(std::nullopt);
                       } else {
                         w.document().set_aspect_ratio(std::pair{choice.width, choice.height});
                       }
                     }));
    buttons.push_back(button);
  }
  // The six buttons wrap in a narrow sidebar.
  auto* aspect_host = new QWidget;
  auto* aspect_flow = new wallpaper_sheet::FlowLayout(6, aspect_host);
  aspect_flow->setContentsMargins(0, 0, 0, 0);
  for (QWidget* button : buttons) aspect_flow->addWidget(button);
  aspect_column->addWidget(aspect_host);
  sections.push_back(aspects);
  sections.push_back(separator(env.palette));

  add_whole_number_sliders(env,
                           {{"wallpaper-padding", "Padding", 300, wallpaper.padding, &Document::set_background_padding},
                            {"wallpaper-corners", "Corners", 100, wallpaper.corners, &Document::set_background_corners},
                            {"wallpaper-shadow", "Shadow", 300, wallpaper.shadow, &Document::set_background_shadow}},
                           sections);
  return panel_scaffold("wallpaper", window.sidebar_scroll(), std::move(sections));
}

}  // namespace marvokel::panels
