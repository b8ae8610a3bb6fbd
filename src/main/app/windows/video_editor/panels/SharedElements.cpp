#include "app/windows/video_editor/panels/SharedElements.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "app/ui/icon/Icon.h"
#include "app/ui/primitives/Button.h"
#include "app/ui/primitives/TextStyles.h"
#include "app/windows/video_editor/VideoEditorWindow.h"
#include "app/windows/video_editor/panels/PanelKit.h"

namespace marvokel::panels {
namespace {

constexpr int kElementGap = 8;

// A box with rounded corners in one colour behind its children.
class RoundedBox : public QWidget {
 public:
  RoundedBox(QColor color, int radius) : color_(color), radius_(radius) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color_);
    painter.drawRoundedRect(rect(), radius_, radius_);
  }

 private:
  QColor color_;
  int radius_;
};

}  // namespace

primitives::KitButton* trash_icon_button(const theme::ThemeProvider& provider, const QString& id,
                                         const QString& tooltip) {
  primitives::KitButton* button = primitives::icon_button(provider, id, "trash-2", 14);
  button->setToolTip(tooltip);
  return button;
}

QWidget* data_row(const QString& title, QWidget* action, const std::optional<QString>& summary,
                  const theme::Palette& palette) {
  auto* card = new QWidget;
  auto* layout = new QVBoxLayout(card);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(kElementGap);
  layout->addWidget(primitives::title_text_medium(title, palette));
  layout->addWidget(action);
  if (summary) layout->addWidget(panel_text(*summary, 12, palette.qcolor(theme::Palette::kMutedText)));
  return card;
}

QWidget* data_format_help(const QString& title, const QString& description, const theme::Palette& palette) {
  auto* box = new RoundedBox(palette.qcolor(theme::Palette::kSurface), 6);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(12, 12, 12, 12);
  layout->setSpacing(kElementGap);
  layout->addWidget(panel_text(title, 14, palette.qcolor(theme::Palette::kText), 500));
  layout->addWidget(primitives::description_text(description, palette));
  return box;
}

QWidget* busy_label(const QString& text) {
  auto* row_widget = new QWidget;
  auto* row = new QHBoxLayout(row_widget);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(kElementGap);
  row->setAlignment(Qt::AlignVCenter);
  row->addWidget(new icon::Loader("video-panel-spinner", 14));
  row->addWidget(new QLabel(text));
  return row_widget;
}

QWidget* labeled_group(const QString& label, const std::vector<QWidget*>& children, const theme::Palette& palette) {
  auto* row_widget = new QWidget;
  auto* row = new QHBoxLayout(row_widget);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(kElementGap);
  auto* text = panel_text(label, 12, palette.qcolor(theme::Palette::kMutedText));
  text->setWordWrap(false);
  row->addWidget(text, 1);
  auto* group = new QWidget;
  auto* group_row = new QHBoxLayout(group);
  group_row->setContentsMargins(0, 0, 0, 0);
  group_row->setSpacing(kElementGap);
  for (QWidget* child : children) group_row->addWidget(child, 0, Qt::AlignVCenter);
  row->addWidget(group, 0, Qt::AlignVCenter);
  return row_widget;
}

void PickerBoundsCell::store(const PickerBounds& bounds) {
  std::lock_guard lock(mutex_);
  bounds_ = bounds;
}

std::optional<PickerBounds> PickerBoundsCell::load() const {
  std::lock_guard lock(mutex_);
  return bounds_;
}

void record_picker_bounds(PickerBoundsCell& cell, const PickerBounds& bounds) { cell.store(bounds); }

std::optional<std::pair<double, double>> picker_focus_point(const PickerBoundsCell& cell, float x, float y) {
  const auto bounds = cell.load();
  if (!bounds || !(bounds->width > 0) || !(bounds->height > 0)) return std::nullopt;
  const double nx = (static_cast<double>(x) - bounds->x) / bounds->width;
  const double ny = (static_cast<double>(y) - bounds->y) / bounds->height;
  return std::pair{std::clamp(nx, 0.0, 1.0), std::clamp(ny, 0.0, 1.0)};
}

std::string generate_subtitles_button(const video_editor::TranscriptionStatus& status) {
  using Phase = video_editor::TranscriptionStatus::Phase;
  const long percent = std::lround(status.progress * 100.0);
  if (status.phase == Phase::Downloading) return fmt::format("Downloading model ({}%)", percent);
  if (status.phase == Phase::Transcribing) return fmt::format("Generating ({}%)", percent);
  return "Generate Subtitles";
}

void apply_edit(const PickerBoundsCell& cell, video_editor::VideoEditorWindow& window, float x, float y) {
  const auto point = picker_focus_point(cell, x, y);
  if (!point) return;
  const auto selected = window.document().selected_zoom_segment_id();
  if (!selected) return;
  window.document().edit_state([&](model::VideoEditorState& state) {
    for (auto& segment : state.zoom_segments) {
      if (segment.id != *selected) continue;
      segment.focus_point = model::FocusPoint{point->first, point->second};
      return;
    }
  });
}

}  // namespace marvokel::panels
