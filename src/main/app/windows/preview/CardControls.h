#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QRectF>

#include "app/windows/preview/PreviewCard.h"

// The controls a card shows, where they stand on the 200x140 card and what
// they say. Pure: the window draws them and hit-tests against them.
namespace marvokel::preview {

enum class ControlKind : std::uint8_t { Icon, Pill };

struct CardControl {
  std::string id;       // "preview-close", "preview-copy", ...
  ControlKind kind = ControlKind::Icon;
  QRectF rect;          // card coordinates
  std::string icon;     // icon name for icon controls
  std::string label;    // pill text
  std::string tooltip;  // empty: none
  bool spinner = false;
};

// What the card's controls depend on besides the card.
struct ControlContext {
  bool several_displays = false;
  // "Copy with \"<preset>\"" when a default wallpaper preset exists.
  std::optional<std::string> polish_tooltip;
};

std::vector<CardControl> card_controls(const PreviewCard& card, const ControlContext& context);

// The control under `point` (card coordinates), if any.
const CardControl* control_at(const std::vector<CardControl>& controls, QPointF point);

// "Saving recording…" or "Saving capture…" while the card is saving.
std::optional<std::string> saving_label(const PreviewCard& card);

// "preview-display-menu-{id}": the display button, and the anchor its menu
// is known by.
std::string display_menu_id(std::uint64_t card_id);

inline constexpr double kControlSize = 24;
inline constexpr double kIconSize = 14;

}  // namespace marvokel::preview
