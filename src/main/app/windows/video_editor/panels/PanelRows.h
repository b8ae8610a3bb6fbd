#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QScrollArea>
#include <QString>

#include "app/theme/Palette.h"
#include "app/ui/primitives/Inputs.h"

class QAbstractButton;
class QComboBox;
class QSlider;
class QVBoxLayout;

namespace marvokel::theme {
class ThemeProvider;
}
namespace marvokel::primitives {
class KitButton;
}

// The scaffold and the rows every sidebar panel is built from. Panels keep
// nothing: each control hands its new value to a callback that the panel
// wires to an edit operation of the window.
namespace marvokel::panels {

// A scroll position that outlives the panels built on it (the window holds
// it; panels are rebuilt on every change), and the element last focused.
struct ScrollHandle {
  int offset = 0;
  QString focused_id;
};
using SharedScroll = std::shared_ptr<ScrollHandle>;

// A vertical scroll body with the element id `id` (column, gap 16, padding
// 16), each section in a full-width wrapper "<wrapper_prefix><index>", and the
// kit scrollbar "<id>-scrollbar". The position follows `scroll`; a section
// that takes keyboard focus is scrolled into view.
class SectionScroll : public QScrollArea {
  Q_OBJECT

 public:
  SectionScroll(const QString& id, const QString& wrapper_prefix, std::vector<QWidget*> sections, SharedScroll scroll,
                QWidget* parent = nullptr);
  // The wrappers in section order.
  const std::vector<QWidget*>& wrappers() const { return wrappers_; }
  void reveal(QWidget* child);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  std::vector<QWidget*> wrappers_;
  SharedScroll scroll_;
};

// The panel body: an outer container filling the sidebar around the scroll
// body "video-panel" whose sections are wrapped as
// "video-sidebar-<tab name>-<index>".
QWidget* panel_scaffold(std::string_view tab_name, SharedScroll scroll, std::vector<QWidget*> sections,
                        QWidget* parent = nullptr);

// The header section: title with its description, and an optional action at
// the right edge.
QWidget* panel_header(const QString& title, const QString& description, const theme::Palette& palette,
                      QWidget* action = nullptr);

// The label (medium title) above the control, 8 apart.
QWidget* labeled_control(const QString& label, QWidget* control, const theme::Palette& palette);

// Centred lines, 14 px, muted; the block of a panel that lacks its data.
QWidget* empty_state(const std::vector<QString>& lines, const theme::Palette& palette);

// The label at the left, the on/off switch `id` at the right; a toggle calls
// `changed` with the new value.
QWidget* switch_row(const QString& label, const QString& id, bool checked, const theme::Palette& palette,
                    std::function<void(bool)> changed);
// The switch of a switch row, found by its id.
QAbstractButton* find_switch(QWidget* root, const QString& id);

// A labelled select `id` over (value, label) pairs showing the label of
// `current` (nothing when it is not listed); a pick calls `changed` with the
// chosen value.
QWidget* select_row(const QString& label, const QString& id, const std::vector<std::pair<std::string, std::string>>& pairs,
                    std::string_view current, const theme::Palette& palette,
                    std::function<void(std::string)> changed, std::string_view style = "compact");

struct SliderSpec {
  std::string base_id;
  std::optional<std::string> suffix;  // item id of a repeated control
  QString label;
  QString value_text;
  QString accessible_label;
  double minimum = 0, maximum = 1;
  double value = 0;
  std::optional<QString> description;
};

// What a slider reports: the drag's start and end (one gesture of the
// window) and every change, already snapped to the slider's step.
struct SliderHandlers {
  std::function<void()> drag_started;
  std::function<void(double)> changed;
  std::function<void()> drag_ended;
};

// Sliders are integer controls: the range is divided into this many steps.
inline constexpr int kSliderResolution = 1000;

// Header (label and value text), the slider, an optional description.
QWidget* slider_block(const SliderSpec& spec, const theme::Palette& palette, SliderHandlers handlers);
// The raw value of a slider position in [min, max].
double slider_raw_value(const SliderSpec& spec, int position);

// A button of the "compact" style with the element id `id` and an optional
// icon before its label.
primitives::KitButton* compact_button(const theme::ThemeProvider& provider, const QString& id, const QString& label,
                                      std::optional<std::string_view> icon = std::nullopt, int icon_size = 14);

}  // namespace marvokel::panels
