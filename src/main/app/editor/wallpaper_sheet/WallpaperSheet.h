#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "app/editor/wallpaper_sheet/SheetInputs.h"
#include "app/editor/wallpaper_sheet/SheetMessages.h"
#include "app/editor/wallpaper_sheet/SheetTables.h"
#include "app/theme/Palette.h"

class QAbstractButton;
class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QVariantAnimation;
class QVBoxLayout;

namespace marvokel::theme {
class ThemeProvider;
}

namespace marvokel::primitives {
class KitButton;
}

namespace marvokel::background_controls {
class Tile;
}

namespace marvokel::wallpaper_sheet {

class BackgroundEditor;
class FrameTile;
class SliderRow;

// The background sheet ("Wallpaper"): the side panel where the screenshot
// gets its background, frame and look, and where presets and custom
// backgrounds are managed. It is the slot "wallpaper-sheet-slot" holding
// the sliding panel "wallpaper-sheet". Like the title bar it changes
// nothing: every control sends one message, and the editor renders the
// sheet again from its new state. Widgets being worked with (a slider being
// dragged, the preset name being typed) survive a render; parts whose shape
// changed are rebuilt. UI thread.
class WallpaperSheet : public QWidget {
  Q_OBJECT

 public:
  WallpaperSheet(const theme::ThemeProvider& provider, const theme::Palette& palette, SendMessage send,
                 QWidget* parent = nullptr);

  void render(const WallpaperSheetInputs& inputs);

  // The text of the preset name field ("" when the save form is closed).
  QString preset_name() const;
  // Where the enter or exit animation is: 0 hidden, 1 fully in.
  double slide_progress() const { return progress_; }
  bool closing() const { return closing_; }
  // The colours it was built in.
  const theme::Palette& built_palette() const { return palette_; }
  // Takes the place of a sheet built in other colours: in place at once,
  // scrolled as far as that one.
  void replace(const WallpaperSheet& old);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct PresetShape {
    bool form_open = false;
    std::vector<std::pair<std::string, std::string>> entries;  // id, label
    std::optional<std::string> chosen;
    bool chosen_is_default = false;
    std::string hint;
    bool operator==(const PresetShape&) const = default;
  };
  struct BackgroundShape {
    std::vector<std::string> custom;  // per entry: kind, id and state
    DesktopLookup desktop = DesktopLookup::Pending;
    qint64 desktop_key = 0;
    bool desktop_current = false;
    std::optional<std::string> gradient_id;
    std::optional<std::size_t> current_custom;
    bool operator==(const BackgroundShape&) const = default;
  };

  void build();
  void render_presets(const WallpaperSheetInputs& inputs);
  void render_backgrounds(const WallpaperSheetInputs& inputs);
  QWidget* builtin_tiles_into(QWidget* grid_parent, const WallpaperSheetInputs& inputs);
  void place_panel();
  void animate(bool entering);

  const theme::ThemeProvider& provider_;
  theme::Palette palette_;
  SendMessage send_;

  QWidget* panel_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* body_ = nullptr;
  BackgroundEditor* editor_ = nullptr;
  QVBoxLayout* presets_host_ = nullptr;
  QPointer<QWidget> presets_;
  QLineEdit* preset_name_ = nullptr;
  primitives::KitButton* preset_save_button_ = nullptr;
  QLabel* preset_summary_ = nullptr;
  std::optional<PresetShape> preset_shape_;
  QVBoxLayout* backgrounds_host_ = nullptr;
  QPointer<QWidget> backgrounds_;
  std::optional<BackgroundShape> background_shape_;
  QWidget* background_adjust_ = nullptr;  // blur, noise and "Clear background"
  QComboBox* aspect_ = nullptr;
  QAbstractButton* balance_ = nullptr;
  std::array<SliderRow*, kSliderRows.size()> sliders_{};
  QLabel* spacing_hint_ = nullptr;
  QAbstractButton* remove_layers_ = nullptr;  // shown while images are attached
  std::vector<FrameTile*> frame_tiles_;

  QVariantAnimation* animation_ = nullptr;
  double progress_ = 0;
  bool closing_ = false;
  bool shown_once_ = false;
};

}  // namespace marvokel::wallpaper_sheet
