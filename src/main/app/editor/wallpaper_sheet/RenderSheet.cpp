#include "app/editor/wallpaper_sheet/RenderSheet.h"

#include <QHBoxLayout>

#include "app/config/SettingsHandle.h"
#include "app/config/SettingsStore.h"
#include "app/editor/wallpaper_sheet/WallpaperSheet.h"
#include "app/editor/window/EditorWindow.h"
#include "app/state/AppContext.h"
#include "app/theme/Theme.h"

namespace marvokel::wallpaper_sheet {

WallpaperSheetInputs sheet_inputs(const editor::EditorState& state, const config::WallpaperConfig& saved) {
  WallpaperSheetInputs inputs;
  inputs.wallpaper = state.wallpaper;
  inputs.config = saved;
  if (!state.current_preset_id.empty()) inputs.chosen_preset_id = state.current_preset_id;
  inputs.preset_form_open = state.preset_form_open;
  using editor::ThumbnailState;
  switch (state.desktop_thumbnail_state) {
    case ThumbnailState::Loaded:
      inputs.desktop = DesktopLookup::Loaded;
      if (state.desktop_thumbnail) inputs.desktop_image = *state.desktop_thumbnail;
      break;
    case ThumbnailState::Failed: inputs.desktop = DesktopLookup::Failed; break;
    case ThumbnailState::NotRequested:
    case ThumbnailState::Loading: inputs.desktop = DesktopLookup::Pending; break;
  }
  inputs.desktop_url = state.desktop_wallpaper;
  for (const auto& [url, thumbnail] : state.background_thumbnails) {
    Thumbnail view;
    view.state = thumbnail.state == ThumbnailState::Loaded   ? Thumbnail::State::Ready
                 : thumbnail.state == ThumbnailState::Failed ? Thumbnail::State::Failed
                                                             : Thumbnail::State::Loading;
    if (thumbnail.image) view.image = *thumbnail.image;
    inputs.thumbnails.emplace(url, std::move(view));
  }
  inputs.layers_attached = !state.layers.empty();
  inputs.closing = state.outputs.sheet_closing;
  if (state.background_form.open) {
    const auto& form = state.background_form;
    BackgroundFormView view;
    view.editing_id = form.editing_id;
    view.image_type = form.image_type;
    view.colors = form.colors;
    view.selected = form.selected;
    view.angle = form.angle;
    if (!form.image_path.empty()) view.image_url = form.image_path;
    if (form.preview) view.preview = *form.preview;
    inputs.background_form = std::move(view);
  }
  inputs.picker_busy = state.background_pick_in_progress;
  return inputs;
}

void render_wallpaper_sheet(editor::EditorWindow& window, const SendMessage& send) {
  QWidget* area = window.sheet_area();
  if (!area) return;
  auto* sheet = area->findChild<WallpaperSheet*>(QString(), Qt::FindDirectChildrenOnly);
  const auto& state = window.state();
  const bool shown = state.tool == editor::EditorTool::Wallpaper || state.outputs.sheet_closing;
  if (!shown) {
    if (sheet) sheet->deleteLater();
    area->hide();
    return;
  }
  state::AppContext* context = window.context();
  // Built in other colours (the appearance changed while it was open): a
  // sheet in the current ones takes its place.
  WallpaperSheet* outdated = nullptr;
  if (sheet && context && sheet->built_palette() != theme::current_palette(context->theme)) {
    outdated = sheet;
    sheet = nullptr;
    // It may be running the message that led here.
    outdated->hide();
    outdated->setParent(nullptr);
    outdated->deleteLater();
    // Shown again below, the slot takes the new sheet's width.
    area->hide();
  }
  if (!sheet) {
    if (!context || !context->theme.provider()) return;
    const auto palette = theme::current_palette(context->theme);
    sheet = new WallpaperSheet(*context->theme.provider(), palette, send, area);
    if (outdated) sheet->replace(*outdated);
    // The slot shows the panel's colour while the panel slides over it.
    QPalette colours = area->palette();
    colours.setColor(QPalette::Window, palette.qcolor(theme::Palette::kPanel));
    area->setPalette(colours);
    area->setAutoFillBackground(true);
    if (!area->layout()) new QHBoxLayout(area);
    area->layout()->setContentsMargins(0, 0, 0, 0);
    area->layout()->addWidget(sheet);
  }
  config::WallpaperConfig saved;
  if (context)
    if (const auto settings = state::handles(*context).settings) saved = settings->store()->snapshot().wallpaper;
  area->show();
  sheet->render(sheet_inputs(state, saved));
}

}  // namespace marvokel::wallpaper_sheet
