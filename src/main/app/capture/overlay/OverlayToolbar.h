#pragma once

#include <QRect>
#include <QWidget>

#include "app/capture/overlay/OverlayTypes.h"

namespace marvokel::state {
struct AppContext;
}
namespace marvokel::primitives {
class KitButton;
class FloatingPanel;
}

namespace marvokel::capture {

class AreaOverlay;

// The all-in-one overlay's toolbar: the mode control, the target trigger,
// "Capture text", "Pick color" and "Close", in a floating panel centred 48
// from the top of the overlay.
class OverlayToolbar : public QWidget {
  Q_OBJECT

 public:
  OverlayToolbar(state::AppContext& context, AreaOverlay* overlay);

  // Shows the mode and target; re-centres in a window `window_width` wide.
  void show_state(AllInOneMode mode, AllInOneTarget target, int window_width);
  // The target trigger in overlay coordinates (the menu's anchor).
  QRect target_trigger_rect() const;

  primitives::KitButton* mode_button(AllInOneMode mode) const;
  primitives::KitButton* target_trigger() const { return target_; }
  primitives::KitButton* ocr_button() const { return ocr_; }
  primitives::KitButton* pick_colour_button() const { return pick_; }
  primitives::KitButton* close_button() const { return close_; }

 private:
  void rebuild_target_icon(AllInOneTarget target);

  state::AppContext& context_;
  AreaOverlay* overlay_;
  primitives::FloatingPanel* panel_ = nullptr;
  primitives::KitButton* screenshot_ = nullptr;
  primitives::KitButton* record_ = nullptr;
  primitives::KitButton* target_ = nullptr;
  primitives::KitButton* ocr_ = nullptr;
  primitives::KitButton* pick_ = nullptr;
  primitives::KitButton* close_ = nullptr;
  QWidget* target_icon_ = nullptr;
  AllInOneTarget shown_target_ = AllInOneTarget::Area;
};

}  // namespace marvokel::capture
