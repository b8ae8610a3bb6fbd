#include "app/windows/video_editor/view/TabStrip.h"

#include <QPainter>
#include <QVBoxLayout>

#include "app/ui/primitives/Button.h"
#include "app/ui/primitives/ShortcutText.h"
#include "app/ui/tooltip/HoverTooltip.h"
#include "app/windows/video_editor/Labels.h"
#include "app/windows/video_editor/view/LayoutMath.h"

namespace marvokel::video_editor {

const std::array<TabLook, 10>& sidebar_tab_looks() {
  static const std::array<TabLook, 10> looks{{
      {"Cursor", "mouse-pointer-2"},
      {"Zoom", "zoom-in"},
      {"Drawing", "pen-line"},
      {"Camera", "camera"},
      {"Audio", "volume-2"},
      {"Wallpaper", "wallpaper"},
      {"Keyboard", "keyboard"},
      {"Subtitles", "subtitles"},
      {"First Frame", "frame"},
      {"Export", "download"},
  }};
  return looks;
}

TabStrip::TabStrip(const theme::ThemeProvider& provider, const theme::Palette& palette,
                   std::function<void(int)> on_select, QWidget* parent)
    : QWidget(parent), palette_(palette), on_select_(std::move(on_select)) {
  setObjectName(QStringLiteral("video-tab-strip"));
  setFixedWidth(kTabStripWidth);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(1, 8, 0, 8);  // 1: the left border
  column->setSpacing(4);
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    const QString id = QStringLiteral("video-tab-%1").arg(QString::fromUtf8(SidebarTab::kNames[i]));
    auto* button = primitives::icon_button(provider, id, sidebar_tab_looks()[i].icon, 16, this);
    button->setFocusPolicy(Qt::TabFocus);
    tooltip::appkit_hover_tooltip(button, QString::fromUtf8(sidebar_tab_looks()[i].label));
    QObject::connect(button, &QAbstractButton::clicked, this, [this, i] {
      if (on_select_) on_select_(static_cast<int>(i));
    });
    column->addWidget(button, 0, Qt::AlignHCenter);
    buttons_[i] = button;
  }
  column->addStretch(1);
  refresh(inputs_);
}

void TabStrip::refresh(const TabStripInputs& inputs) {
  if (!first_ && inputs == inputs_) return;
  first_ = false;
  inputs_ = inputs;
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    const bool selected = inputs.sidebar_open && inputs.current == static_cast<int>(i);
    buttons_[i]->setProperty("selected", selected);
    buttons_[i]->set_look(selected ? theme::ButtonLook::accent : theme::ButtonLook::plain);
    const std::string tip = primitives::label_with_shortcut(sidebar_tab_looks()[i].label, inputs.shortcut_keys[i]);
    if (auto* hover = tooltip::hover_tooltip_of(buttons_[i])) hover->set_text(QString::fromStdString(tip));
  }
}

void TabStrip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette_.qcolor(theme::Palette::kPanel));
  painter.fillRect(QRect(0, 0, 1, height()), palette_.qcolor(theme::Palette::kBorder));
}

}  // namespace marvokel::video_editor
