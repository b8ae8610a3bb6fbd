#include "app/windows/video_editor/view/ControlsBar.h"

#include <algorithm>
#include <cmath>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QSlider>

#include "app/ui/QtText.h"
#include "app/ui/primitives/Button.h"
#include "app/ui/primitives/Panels.h"
#include "app/ui/primitives/ShortcutText.h"
#include "app/ui/tooltip/HoverTooltip.h"
#include "app/ui/primitives/Switch.h"
#include "app/windows/video_editor/Labels.h"
#include "app/windows/video_editor/view/TimelineViewMath.h"

namespace marvokel::video_editor {
namespace {

constexpr int kControlIconSize = 16;
constexpr double kMinClipSpeed = 0.5;
constexpr double kMaxClipSpeed = 4;
const QColor kClipCountColor{0xf5, 0x9e, 0x0b};

QString with_shortcut(std::string_view label, std::string_view shortcut) {
  return QString::fromStdString(primitives::label_with_shortcut(label, shortcut));
}
QLabel* sized_label(int pixels, QWidget* parent) {
  auto* label = new QLabel(parent);
  QFont font = label->font();
  font.setPixelSize(pixels);
  label->setFont(font);
  return label;
}

// The zoom slider's value: hundredths of a pixel per second.
int slider_zoom(float pixels_per_second) { return static_cast<int>(std::lround(pixels_per_second * 100.0)); }

}  // namespace

QString timeline_help_text(bool cut_tool) {
  if (cut_tool) return QStringLiteral("Click a track to cut all tracks at that position | Shift+Click to cut a single track");
  return QString::fromUtf8(
      "Drag edges to trim | Hover to scrub | Click to select | Backspace to delete | \u2190/\u2192 seek 1s (Shift 5s) "
      "| , . step frame | Home/End jump | F fit to view");
}

ControlsBar::ControlsBar(const theme::ThemeProvider& provider, const theme::Palette& palette,
                         ControlsActions actions, QWidget* parent)
    : QWidget(parent), provider_(provider), palette_(palette), actions_(std::move(actions)) {
  setObjectName(QStringLiteral("video-timeline-controls"));
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 1);  // the bottom border
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("video-timeline-scroll"));
  // A click on the bar leaves the keyboard with the editor (a scroll area
  // would take it and the editor's keys would stop working).
  scroll->setFocusPolicy(Qt::NoFocus);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scroll->viewport()->setAutoFillBackground(false);
  auto* inner = new QWidget(scroll);
  inner->setAutoFillBackground(false);
  row_ = new QHBoxLayout(inner);
  row_->setContentsMargins(4, 4, 4, 4);
  row_->setSpacing(4);
  scroll->setWidget(inner);
  outer->addWidget(scroll);

  QWidget* play = group("play");
  play_ = button(play, QStringLiteral("timeline-play"), "play", with_shortcut("Play", "Space"),
                 [this] { if (actions_.toggle_playback) actions_.toggle_playback(); });
  pause_ = button(play, QStringLiteral("timeline-play"), "pause", with_shortcut("Pause", "Space"),
                  [this] { if (actions_.toggle_playback) actions_.toggle_playback(); });
  QWidget* cut = group("cut");
  cut_ = button(cut, QStringLiteral("timeline-cut"), "scissors", with_shortcut("Cut Tool", "C"),
                [this] { if (actions_.toggle_cut_tool) actions_.toggle_cut_tool(); });

  delete_divider_ = primitives::vertical_divider(palette_, inner);
  row_->addWidget(delete_divider_);
  delete_group_ = group("delete");
  auto* remove = button(delete_group_, QStringLiteral("timeline-delete-segment"), "trash-2",
                        with_shortcut("Delete Segment", "Backspace"),
                        [this] { if (actions_.delete_segment) actions_.delete_segment(); });
  remove->set_style_name("danger-text");

  row_->addWidget(primitives::vertical_divider(palette_, inner));
  time_ = sized_label(13, inner);
  time_->setObjectName(QStringLiteral("video-timeline-time"));
  row_->addWidget(time_);
  clips_ = sized_label(13, inner);
  clips_->setObjectName(QStringLiteral("video-timeline-clip-count"));
  QPalette clip_palette = clips_->palette();
  clip_palette.setColor(QPalette::WindowText, kClipCountColor);
  clips_->setPalette(clip_palette);
  row_->addWidget(clips_);

  speed_divider_ = primitives::vertical_divider(palette_, inner);
  row_->addWidget(speed_divider_);
  speed_group_ = group("speed");
  speed_down_ = button(speed_group_, QStringLiteral("timeline-speed-down"), "minus", QStringLiteral("Decrease speed"),
                       [this] { if (actions_.speed_down) actions_.speed_down(); });
  speed_label_ = sized_label(12, speed_group_);
  speed_label_->setObjectName(QStringLiteral("video-timeline-speed"));
  speed_group_->layout()->addWidget(speed_label_);
  speed_up_ = button(speed_group_, QStringLiteral("timeline-speed-up"), "plus", QStringLiteral("Increase speed"),
                     [this] { if (actions_.speed_up) actions_.speed_up(); });

  row_->addWidget(primitives::vertical_divider(palette_, inner));
  QWidget* zoom = group("zoom");
  zoom_out_ = button(zoom, QStringLiteral("timeline-zoom-out"), "minus",
                     qs(primitives::label_with_accelerator("Zoom Out", "CommandOrControl+-")),
                     [this] { if (actions_.zoom_out) actions_.zoom_out(); });
  zoom_ = new QSlider(Qt::Horizontal, zoom);
  zoom_->setObjectName(QStringLiteral("timeline-zoom"));
  zoom_->setFixedWidth(96);
  // In hundredths of a pixel per second: a long video zooms out below 1.
  zoom_->setRange(slider_zoom(kMinTimelineZoom), slider_zoom(kMaxTimelineZoom));
  zoom_->setSingleStep(100);
  zoom_->setPageStep(1000);
  zoom_->setFocusPolicy(Qt::TabFocus);
  QObject::connect(zoom_, &QSlider::valueChanged, this, [this](int value) {
    if (slider_zoom(inputs_.zoom) != value && actions_.set_zoom) {
      // The left end is the widest zoom itself, not its rounded hundredths.
      actions_.set_zoom(value <= zoom_->minimum() ? inputs_.widest_zoom : static_cast<float>(value) / 100);
    }
  });
  zoom->layout()->addWidget(zoom_);
  zoom_in_ = button(zoom, QStringLiteral("timeline-zoom-in"), "plus",
                    qs(primitives::label_with_accelerator("Zoom In", "CommandOrControl+=")),
                    [this] { if (actions_.zoom_in) actions_.zoom_in(); });
  button(zoom, QStringLiteral("timeline-fit"), "maximize-2", with_shortcut("Fit to View", "F"),
         [this] { if (actions_.fit) actions_.fit(); });

  row_->addWidget(primitives::vertical_divider(palette_, inner));
  QWidget* scrub = group("scrub");
  scrub_ = new primitives::Switch(palette_.qcolor(theme::Palette::kAccent), palette_.qcolor(theme::Palette::kNeutral),
                                scrub);
  scrub_->setObjectName(QStringLiteral("timeline-scrub-audio"));
  scrub_->setFocusPolicy(Qt::TabFocus);
  QObject::connect(scrub_, &QAbstractButton::clicked, this, [this](bool on) {
    if (actions_.set_scrub_audio) actions_.set_scrub_audio(on);
  });
  scrub->layout()->addWidget(scrub_);
  auto* scrub_label = sized_label(11, scrub);
  scrub_label->setText(QStringLiteral("Scrub Audio"));
  scrub->layout()->addWidget(scrub_label);

  row_->addWidget(primitives::vertical_divider(palette_, inner));
  QWidget* help = group("help");
  help_ =
      primitives::muted_icon_button(provider_, QStringLiteral("timeline-help"), "help-circle", kControlIconSize, help);
  help_->setAccessibleName(QStringLiteral("Keyboard shortcuts"));
  help_->setFocusPolicy(Qt::TabFocus);
  tooltip::appkit_hover_tooltip(help_, timeline_help_text(false));
  help->layout()->addWidget(help_);
  row_->addStretch(1);
  refresh(inputs_);
}

QWidget* ControlsBar::group(const char* key) {
  auto* box = new QWidget(row_->parentWidget());
  box->setObjectName(QStringLiteral("video-timeline-%1-focus").arg(QLatin1String(key)));
  box->setFocusPolicy(Qt::TabFocus);
  auto* layout = new QHBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  row_->addWidget(box, 0, Qt::AlignVCenter);
  return box;
}

primitives::KitButton* ControlsBar::button(QWidget* group, const QString& id, const char* icon,
                                           const QString& tooltip, std::function<void()> action) {
  auto* b = primitives::icon_button(provider_, id, icon, kControlIconSize, group);
  b->setFocusPolicy(Qt::TabFocus);
  tooltip::appkit_hover_tooltip(b, tooltip);
  QObject::connect(b, &QAbstractButton::clicked, this, std::move(action));
  group->layout()->addWidget(b);
  return b;
}

void ControlsBar::refresh(const ControlsInputs& inputs) {
  if (!first_ && inputs == inputs_) return;
  first_ = false;
  inputs_ = inputs;
  play_->setVisible(!inputs.playing);
  pause_->setVisible(inputs.playing);
  cut_->setProperty("selected", inputs.cut_tool);
  cut_->set_look(inputs.cut_tool ? theme::ButtonLook::accent : theme::ButtonLook::plain);

  const bool show_delete = inputs.clip_selected && inputs.clip_count >= 2;
  delete_divider_->setVisible(show_delete);
  delete_group_->setVisible(show_delete);

  time_->setText(QString::fromStdString(format_time(inputs.playhead) + " / " +
                                        format_time(inputs.duration)));
  clips_->setVisible(inputs.clip_count > 1);
  clips_->setText(QStringLiteral("(%1 clips)").arg(inputs.clip_count));

  speed_divider_->setVisible(inputs.clip_selected);
  speed_group_->setVisible(inputs.clip_selected);
  speed_label_->setText(QString::fromStdString(format_two_decimals(inputs.speed)));
  speed_down_->setEnabled(inputs.speed > kMinClipSpeed);
  speed_up_->setEnabled(inputs.speed < kMaxClipSpeed);

  zoom_out_->setEnabled(inputs.zoom > inputs.widest_zoom);
  zoom_in_->setEnabled(inputs.zoom < kMaxTimelineZoom);
  {
    const QSignalBlocker block(zoom_);
    zoom_->setRange(std::min(slider_zoom(inputs.widest_zoom), slider_zoom(inputs.zoom)), slider_zoom(kMaxTimelineZoom));
    zoom_->setValue(slider_zoom(inputs.zoom));
  }
  scrub_->setCheckable(true);
  {
    const QSignalBlocker block(scrub_);
    scrub_->setChecked(inputs.scrub_audio);
  }
  if (auto* tip = tooltip::hover_tooltip_of(help_)) tip->set_text(timeline_help_text(inputs.cut_tool));
}

void ControlsBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette_.qcolor(theme::Palette::kBackground));
  painter.fillRect(QRect(0, height() - 1, width(), 1), palette_.qcolor(theme::Palette::kBorder));
}

}  // namespace marvokel::video_editor
