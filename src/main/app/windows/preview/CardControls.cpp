#include "app/windows/preview/CardControls.h"

#include <fmt/format.h>

namespace marvokel::preview {
namespace {

constexpr double kPad = 6;
constexpr double kPillHeight = 24;
constexpr double kPillGap = 8;

CardControl icon_control(std::string id, QRectF rect, std::string icon, std::string tooltip, bool spinner = false) {
  return {std::move(id), ControlKind::Icon, rect, std::move(icon), {}, std::move(tooltip), spinner};
}

CardControl pill(std::string id, QRectF rect, std::string label, std::string tooltip = {}) {
  return {std::move(id), ControlKind::Pill, rect, {}, std::move(label), std::move(tooltip), false};
}

// Pills side by side, centred on the card.
void add_pills(std::vector<CardControl>& out, std::vector<CardControl> pills) {
  double total = 0;
  for (const auto& p : pills) total += p.rect.width();
  total += kPillGap * static_cast<double>(pills.size() - 1);
  double x = (kCardWidth - total) / 2;
  const double y = (kCardHeight - kPillHeight) / 2;
  for (auto& p : pills) {
    p.rect.moveTo(x, y);
    x += p.rect.width() + kPillGap;
    out.push_back(std::move(p));
  }
}

}  // namespace

std::string display_menu_id(std::uint64_t card_id) { return fmt::format("preview-display-menu-{}", card_id); }

std::optional<std::string> saving_label(const PreviewCard& card) {
  if (!card.saving) return std::nullopt;
  return card.is_recording ? "Saving recording\u2026" : "Saving capture\u2026";
}

std::vector<CardControl> card_controls(const PreviewCard& card, const ControlContext& context) {
  std::vector<CardControl> out;
  const double right = kCardWidth - kPad - kControlSize;
  const double bottom = kCardHeight - kPad - kControlSize;
  out.push_back(icon_control("preview-close", {kPad, kPad, kControlSize, kControlSize}, "x", "Close preview"));
  if (card.deleting) {
    out.push_back(icon_control("preview-delete", {right, kPad, kControlSize, kControlSize}, "trash-2",
                               "Deleting\u2026", true));
  } else {
    out.push_back(icon_control("preview-delete", {right, kPad, kControlSize, kControlSize}, "trash-2",
                               card.is_recording ? "Delete recording" : "Delete screenshot"));
  }

  if (card.is_recording) {
    if (card.transfer_busy && card.export_cancel) {
      add_pills(out, {pill("preview-exporting", {0, 0, 84, kPillHeight}, "Exporting..."),
                      pill("preview-cancel-export", {0, 0, 60, kPillHeight}, "Cancel")});
    } else if (!card.busy()) {
      add_pills(out, {pill("preview-copy-video", {0, 0, 56, kPillHeight}, "Copy")});
    }
  } else {
    std::vector<CardControl> pills{pill("preview-edit", {0, 0, 56, kPillHeight}, "Edit")};
    pills.push_back(pill("preview-polish", {0, 0, 64, kPillHeight}, "Polish", context.polish_tooltip.value_or("")));
    add_pills(out, std::move(pills));
  }

  double x = kPad;
  auto next = [&x, bottom] {
    QRectF rect(x, bottom, kControlSize, kControlSize);
    x += kControlSize + 4;
    return rect;
  };
  out.push_back(icon_control("preview-show-in-folder", next(), "folder-open", "Show in Folder"));
  if (!card.is_recording)
    out.push_back(icon_control("preview-copy", next(), "copy", card.copying ? "Copying\u2026" : "Copy", card.copying));
  out.push_back(icon_control("preview-upload", next(), "cloud-upload", "Upload to Cloud",
                             card.transfer_busy && !card.export_cancel));
  if (context.several_displays)
    out.push_back(icon_control(display_menu_id(card.id), {right, bottom, kControlSize, kControlSize}, "monitor",
                               "Move previews to another display"));
  return out;
}

const CardControl* control_at(const std::vector<CardControl>& controls, QPointF point) {
  for (const auto& control : controls)
    if (control.rect.contains(point)) return &control;
  return nullptr;
}

}  // namespace marvokel::preview
