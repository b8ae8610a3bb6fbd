#include "app/windows/video_editor/panels/PanelRows.h"

#include <cmath>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QScrollBar>
#include <QSlider>
#include <QVBoxLayout>

#include "app/editor/wallpaper_sheet/FlowLayout.h"
#include "app/theme/ThemeProvider.h"
#include "app/ui/focus_reveal/FocusReveal.h"
#include "app/ui/icon/Icon.h"
#include "app/ui/primitives/Button.h"
#include "app/ui/primitives/Scrollbar.h"
#include "app/ui/primitives/TextStyles.h"
#include "app/ui/primitives/Switch.h"
#include "app/windows/video_editor/panels/PanelFormat.h"
#include "app/windows/video_editor/panels/PanelKit.h"

namespace marvokel::panels {
namespace {

constexpr int kGap = 16, kPadding = 16, kRowGap = 8;

// A label (or title) taking the row's room and a control at its right; the
// control goes below when the sidebar is too narrow for both.
QWidget* spaced_row(QWidget* label, QWidget* control) {
  auto* row_widget = new QWidget;
  auto* row = new wallpaper_sheet::FlowLayout(kRowGap, row_widget);
  row->add_filling(label);
  if (control) row->addWidget(control);
  return row_widget;
}

QVBoxLayout* column(QWidget* owner, int gap) {
  auto* layout = new QVBoxLayout(owner);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(gap);
  return layout;
}

}  // namespace

SectionScroll::SectionScroll(const QString& id, const QString& wrapper_prefix, std::vector<QWidget*> sections,
                             SharedScroll scroll, QWidget* parent)
    : QScrollArea(parent), scroll_(std::move(scroll)) {
  setObjectName(id);
  setWidgetResizable(true);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  primitives::style_scrollbars(this, id);
  auto* body = new QWidget;
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
  layout->setSpacing(kGap);
  for (std::size_t i = 0; i < sections.size(); ++i) {
    auto* wrapper = new QWidget;
    wrapper->setObjectName(wrapper_prefix + QString::number(i));
    wrapper->setFocusPolicy(Qt::NoFocus);
    auto* inner = column(wrapper, 0);
    inner->addWidget(sections[i]);
    layout->addWidget(wrapper);
    wrappers_.push_back(wrapper);
  }
  layout->addStretch(1);
  setWidget(body);
  if (scroll_) {
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [handle = scroll_](int value) {
      handle->offset = value;
    });
  }
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    if (!now || !widget()->isAncestorOf(now)) return;
    if (scroll_) scroll_->focused_id = now->objectName();
    for (QWidget* wrapper : wrappers_) {
      if (wrapper == now || wrapper->isAncestorOf(now)) {
        reveal(wrapper);
        break;
      }
    }
  });
}

void SectionScroll::reveal(QWidget* child) {
  const QRect bounds(child->mapTo(widget(), QPoint(0, 0)), child->size());
  if (auto y = focus_reveal::reveal_start(verticalScrollBar()->value(), viewport()->height(), bounds.y(),
                                          bounds.height())) {
    verticalScrollBar()->setValue(*y);
  }
}

void SectionScroll::showEvent(QShowEvent* event) {
  QScrollArea::showEvent(event);
  // The layout knows the content height only now; restore the kept position.
  if (scroll_) verticalScrollBar()->setValue(scroll_->offset);
}

QWidget* panel_scaffold(std::string_view tab_name, SharedScroll scroll, std::vector<QWidget*> sections,
                        QWidget* parent) {
  auto* outer = new QWidget(parent);
  outer->setObjectName("video-sidebar-focus");
  outer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  auto* layout = column(outer, 0);
  const QString prefix = QString("video-sidebar-%1-").arg(QString::fromUtf8(tab_name.data(), tab_name.size()));
  layout->addWidget(new SectionScroll("video-panel", prefix, std::move(sections), std::move(scroll)));
  return outer;
}

QWidget* panel_header(const QString& title, const QString& description, const theme::Palette& palette,
                      QWidget* action) {
  return spaced_row(primitives::title_with_description(title, description, palette), action);
}

QWidget* labeled_control(const QString& label, QWidget* control, const theme::Palette& palette) {
  auto* block = new QWidget;
  auto* layout = column(block, kRowGap);
  layout->addWidget(primitives::title_text_medium(label, palette));
  layout->addWidget(control);
  return block;
}

QWidget* empty_state(const std::vector<QString>& lines, const theme::Palette& palette) {
  auto* block = new QWidget;
  auto* layout = new QVBoxLayout(block);
  layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
  // Full-width lines, centred text: a wrapped line then gets its height.
  for (const QString& line : lines) {
    auto* text = sized_text(line, 14, palette.qcolor(theme::Palette::kMutedText));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    layout->addWidget(text);
  }
  return block;
}

QWidget* switch_row(const QString& label, const QString& id, bool checked, const theme::Palette& palette,
                    std::function<void(bool)> changed) {
  auto* toggle =
      new primitives::Switch(palette.qcolor(theme::Palette::kAccent), palette.qcolor(theme::Palette::kBorder));
  toggle->setObjectName(id);
  toggle->setCheckable(true);
  toggle->setChecked(checked);
  toggle->setAccessibleName(label);
  // The state decides what the switch shows: the next render rebuilds it.
  QObject::connect(toggle, &QAbstractButton::clicked, toggle, [changed = std::move(changed)](bool value) {
    if (changed) changed(value);
  });
  // A long label wraps beside the switch rather than pushing it below.
  QLabel* text = primitives::title_text_medium(label, palette);
  text->setWordWrap(true);
  return spaced_row(text, toggle);
}

QAbstractButton* find_switch(QWidget* root, const QString& id) { return root->findChild<QAbstractButton*>(id); }

QWidget* select_row(const QString& label, const QString& id, const std::vector<std::pair<std::string, std::string>>& pairs,
                    std::string_view current, const theme::Palette& palette,
                    std::function<void(std::string)> changed, std::string_view style) {
  QComboBox* select = primitives::select_with_value(primitives::options_from_pairs(pairs), current);
  select->setObjectName(id);
  select->setProperty("style_name", QString::fromUtf8(style.data(), style.size()));
  QObject::connect(select, &QComboBox::activated, select, [select, changed = std::move(changed)](int index) {
    if (changed && index >= 0) changed(select->itemData(index).toString().toStdString());
  });
  return labeled_control(label, select, palette);
}

double slider_raw_value(const SliderSpec& spec, int position) {
  return spec.minimum + (spec.maximum - spec.minimum) * static_cast<double>(position) / kSliderResolution;
}

QWidget* slider_block(const SliderSpec& spec, const theme::Palette& palette, SliderHandlers handlers) {
  auto* block = new QWidget;
  auto* layout = column(block, kRowGap);
  layout->addWidget(spaced_row(primitives::title_text_medium(spec.label, palette),
                               sized_text(spec.value_text, 12, palette.qcolor(theme::Palette::kMutedText))));

  auto* slider = new QSlider(Qt::Horizontal);
  slider->setObjectName(QString::fromStdString(element_id(spec.base_id, spec.suffix)));
  slider->setRange(0, kSliderResolution);
  const double span = spec.maximum - spec.minimum;
  const float shown = static_cast<float>(spec.value);
  const double fraction = span > 0 ? std::clamp((shown - spec.minimum) / span, 0.0, 1.0) : 0.0;
  slider->setValue(static_cast<int>(std::lround(fraction * kSliderResolution)));
  slider->setAccessibleName(spec.accessible_label);
  auto shared = std::make_shared<SliderHandlers>(std::move(handlers));
  QObject::connect(slider, &QSlider::sliderPressed, slider, [shared] {
    if (shared->drag_started) shared->drag_started();
  });
  QObject::connect(slider, &QSlider::valueChanged, slider, [shared, spec](int position) {
    if (shared->changed) shared->changed(snap_slider_value(spec.base_id, slider_raw_value(spec, position)));
  });
  QObject::connect(slider, &QSlider::sliderReleased, slider, [shared] {
    if (shared->drag_ended) shared->drag_ended();
  });
  layout->addWidget(slider);
  if (spec.description) layout->addWidget(primitives::description_text(*spec.description, palette));
  return block;
}

primitives::KitButton* compact_button(const theme::ThemeProvider& provider, const QString& id, const QString& label,
                                      std::optional<std::string_view> icon, int icon_size) {
  primitives::KitButton* button =
      icon ? primitives::icon_text_button(provider, id, *icon, icon_size, label, kRowGap)
           : primitives::button_from_id(provider, id);
  if (!icon) {
    button->content()->addWidget(new QLabel(label), 0, Qt::AlignVCenter);
    button->setText(label);
  }
  button->set_style_name("compact");
  return button;
}

}  // namespace marvokel::panels
