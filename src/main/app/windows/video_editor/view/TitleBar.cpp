#include "app/windows/video_editor/view/TitleBar.h"

#include <QHBoxLayout>
#include <QLayout>
#include <QLabel>
#include <QPainter>

#include "app/ui/QtText.h"
#include "app/ui/icon/Icon.h"
#include "app/ui/primitives/Button.h"
#include "app/ui/primitives/ShortcutText.h"
#include "app/ui/tooltip/HoverTooltip.h"
#include "app/windows/video_editor/view/LayoutMath.h"

namespace marvokel::video_editor {
namespace {

constexpr int kTitleIconSize = 16;
// The macOS window buttons' inset, kept as plain padding.
constexpr int kDragInset = 88;

}  // namespace

VideoTitleBar::VideoTitleBar(const theme::ThemeProvider& provider, const theme::Palette& palette,
                             TitleBarActions actions, QWidget* parent)
    : QWidget(parent), provider_(provider), palette_(palette), actions_(std::move(actions)) {
  setObjectName(QStringLiteral("video-title-bar"));
  setFixedHeight(kTitleBarHeight);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 8, 0);
  row->setSpacing(0);

  auto* drag = new QWidget(this);
  drag->setObjectName(QStringLiteral("video-title-drag"));
  auto* drag_row = new QHBoxLayout(drag);
  drag_row->setContentsMargins(kDragInset, 0, 0, 0);
  title_ = new QLabel(QStringLiteral("Untitled"), drag);
  title_->setObjectName(QStringLiteral("video-title"));
  QFont font = title_->font();
  font.setPixelSize(14);
  title_->setFont(font);
  QPalette text_palette = title_->palette();
  text_palette.setColor(QPalette::WindowText, palette_.qcolor(theme::Palette::kText));
  title_->setPalette(text_palette);
  drag_row->addWidget(title_);
  drag_row->addStretch(1);
  row->addWidget(drag, 1);

  auto* buttons = new QWidget(this);
  buttons_ = new QHBoxLayout(buttons);
  buttons_->setContentsMargins(0, 0, 0, 0);
  buttons_->setSpacing(4);
  row->addWidget(buttons, 0, Qt::AlignVCenter);

  project_ = add_button(QStringLiteral("video-project-path"), "folder-open", QStringLiteral("Project Info"), {});
  QObject::connect(project_, &QAbstractButton::clicked, this, [this] {
    if (actions_.project_info) actions_.project_info(project_);
  });

  indicator_ = primitives::element_button(provider_, QStringLiteral("video-export-indicator"), new QWidget, buttons);
  indicator_->setAccessibleName(QStringLiteral("Export"));
  indicator_->setFocusPolicy(Qt::TabFocus);
  QObject::connect(indicator_, &QAbstractButton::clicked, this, [this] {
    if (actions_.export_indicator) actions_.export_indicator(indicator_);
  });
  buttons_->addWidget(indicator_);

  undo_ = add_button(QStringLiteral("video-undo"), "rotate-ccw",
                     qs(primitives::label_with_accelerator("Undo", "CommandOrControl+Z")),
                     [this] { if (actions_.undo) actions_.undo(); });
  redo_ = add_button(QStringLiteral("video-redo"), "rotate-cw",
                     qs(primitives::label_with_accelerator("Redo", "CommandOrControl+Shift+Z")),
                     [this] { if (actions_.redo) actions_.redo(); });
  add_button(QStringLiteral("video-reset"), "refresh-ccw", QStringLiteral("Reset to Defaults"),
             [this] { if (actions_.reset) actions_.reset(); });
  add_button(QStringLiteral("video-delete"), "trash-2",
             qs(primitives::label_with_accelerator("Delete Video", "CommandOrControl+Backspace")),
             [this] { if (actions_.delete_video) actions_.delete_video(); });
  auto toggle = [this] { if (actions_.toggle_sidebar) actions_.toggle_sidebar(); };
  sidebar_open_ = add_button(QStringLiteral("video-toggle-sidebar"), "panel-right-close",
                             QStringLiteral("Hide Sidebar"), toggle);
  sidebar_closed_ = add_button(QStringLiteral("video-toggle-sidebar"), "panel-right-open",
                               QStringLiteral("Show Sidebar"), toggle);
  refresh(inputs_);
}

primitives::KitButton* VideoTitleBar::add_button(const QString& id, const char* icon, const QString& tooltip,
                                                 std::function<void()> action) {
  auto* button = primitives::icon_button(provider_, id, icon, kTitleIconSize, buttons_->parentWidget());
  // Buttons take focus only from the keyboard, so a click leaves the editor's keys working.
  button->setFocusPolicy(Qt::TabFocus);
  tooltip::appkit_hover_tooltip(button, tooltip);
  if (action) QObject::connect(button, &QAbstractButton::clicked, this, std::move(action));
  buttons_->addWidget(button);
  return button;
}

void VideoTitleBar::refresh(const TitleBarInputs& inputs) {
  if (!first_ && inputs == inputs_) return;
  first_ = false;
  inputs_ = inputs;
  title_->setText(inputs.title);
  project_->setVisible(inputs.has_project);
  indicator_->setVisible(inputs.export_indicator);
  if (inputs.export_indicator && actions_.indicator_content) {
    QLayout* content = indicator_->content();
    while (QLayoutItem* item = content->takeAt(0)) {
      delete item->widget();
      delete item;
    }
    QWidget* ring = actions_.indicator_content();
    ring->setObjectName(QStringLiteral("video-export-indicator-ring"));
    content->addWidget(ring);
  }
  undo_->setEnabled(inputs.can_undo);
  redo_->setEnabled(inputs.can_redo);
  sidebar_open_->setVisible(inputs.sidebar_open);
  sidebar_closed_->setVisible(!inputs.sidebar_open);
}

void VideoTitleBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette_.qcolor(theme::Palette::kSurface));
}

}  // namespace marvokel::video_editor
