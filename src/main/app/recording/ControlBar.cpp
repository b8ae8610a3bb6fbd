// What the recording panel shows: the bar before and during a recording,
// the device triggers and the countdown card.
#include <algorithm>

#include <QEvent>
#include <QFontMetrics>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QVBoxLayout>

#include <fmt/format.h>

#include "app/recording/BarRules.h"
#include "app/recording/RecordingControl.h"
#include "app/state/AppContext.h"
#include "app/theme/Fonts.h"
#include "app/theme/Theme.h"
#include "app/ui/icon/Icon.h"
#include "app/ui/menu/MenuState.h"
#include "app/ui/primitives/Button.h"
#include "app/ui/primitives/Panels.h"
#include "app/ui/tooltip/HoverTooltip.h"
#include "app/ui/tooltip/TooltipBody.h"
#include "app/ui/tooltip/WindowTooltips.h"

namespace marvokel::recording {
namespace {

inline constexpr int kLabelMaxWidth = 128;

QLabel* text_label(const QString& text, int size, int weight, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  QFont font = label->font();
  font.setPixelSize(size);
  font.setWeight(QFont::Weight(weight));
  label->setFont(font);
  return label;
}

}  // namespace

void RecordingControl::render() {
  if (render_scheduled_) return;
  render_scheduled_ = true;
  QPointer<RecordingControl> self(this);
  QMetaObject::invokeMethod(
      this,
      [self] {
        if (self) self->render_now();
      },
      Qt::QueuedConnection);
}

void RecordingControl::render_now() {
  render_scheduled_ = false;
  focus_rendered_ = focus_shown();
  if (!pending_menu_ && !(menu_ && menu_->is_visible())) sync_panel_frame(false);
  triggers_.clear();
  for (QWidget* old : {bar_, card_}) {
    if (!old) continue;
    old->hide();
    old->deleteLater();
  }
  bar_ = render_bar();
  card_ = countdown_shown() ? render_countdown_card() : nullptr;
  while (root_->count() > 0) delete root_->takeAt(0);
  root_->setContentsMargins(0, grown() ? 4 : 0, 0, 0);
  root_->addWidget(bar_, 0, Qt::AlignHCenter | Qt::AlignTop);
  if (card_) {
    root_->addSpacing(8);
    root_->addWidget(card_, 0, Qt::AlignHCenter | Qt::AlignTop);
  }
  root_->addStretch(1);
  bar_->installEventFilter(this);
  // In place before the next event: a layout shows added widgets only later,
  // and a click landing in between would find neither the old bar nor the new.
  root_->activate();
  bar_->show();
  if (card_) card_->show();
}

void RecordingControl::show_elapsed() {
  // Only the text changes: a bar built anew each second would drop a click
  // whose press and release fall on either side of the new bar.
  auto* time = bar_ ? bar_->findChild<QLabel*>("recording-elapsed") : nullptr;
  if (!time) return render();
  time->setText(QString::fromStdString(elapsed_text(current_phase(), elapsed_seconds_)));
}

bool RecordingControl::eventFilter(QObject* watched, QEvent* event) {
  // The bar reports its laid-out width; the window and the target's tip follow it.
  if (watched == bar_ && event->type() == QEvent::Resize) {
    // The bar's own width, not what a narrower window squeezed it to: the
    // window would otherwise keep the squeezed width for good.
    const float width = float(std::max(bar_->width(), bar_->sizeHint().width()));
    if (width > 0 && measured_bar_width_ != width) {
      measured_bar_width_ = width;
      if (!pending_menu_ && !(menu_ && menu_->is_visible())) sync_panel_frame(false);
      refresh_target_tip();
    }
  }
  return QWidget::eventFilter(watched, event);
}

QString RecordingControl::target_tip() const {
  // The window's width as it is about to be, when a new frame is pending.
  const double window_width = pending_frame_ ? double(pending_frame_->width) : double(width());
  return tooltip::text_body_with_width(QString::fromStdString(target_.label.value_or(std::string())),
                                       target_tip_width(window_width, measured_bar_width_, recording()));
}

void RecordingControl::refresh_target_tip() {
  // Set in place: the bar is not built anew for a width it learnt after its build.
  auto* label = target_.label && bar_ ? bar_->findChild<QWidget*>("recording-target-label") : nullptr;
  if (auto* tip = label ? tooltip::hover_tooltip_of(label) : nullptr) tip->set_text(target_tip());
}

QWidget* RecordingControl::with_tooltip(const QString& id, const QString& text, QWidget* control) {
  control->setAccessibleName(text);
  // The controls on the bar's left show their tips from their left edge, the
  // rest end theirs at their right edge, so tips stay beside the bar.
  static const QStringList kStartPlaced{"camera", "recording-target-tip", "recording-start", "recording-pause",
                                        "recording-stop"};
  const auto placement =
      kStartPlaced.contains(id) ? tooltip::TooltipPlacement::BelowStart : tooltip::TooltipPlacement::BelowEnd;
  auto* wrapper = new QWidget;
  wrapper->setObjectName(primitives::child_id("recording-focus-tooltip", id.toStdString()));
  wrapper->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  auto* layout = new QHBoxLayout(wrapper);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(control);
  // While the countdown card shows under the bar, the bar's tips would cover
  // it: only the card's own control keeps its tip. So would they a device
  // menu, and the window grown for it would place them far below the bar.
  const bool menu_open = pending_menu_.has_value() || (menu_ && menu_->is_open());
  if ((countdown_shown() || menu_open) && !id.startsWith("recording-countdown")) return wrapper;
  tooltip::appkit_hover_tooltip(control, text, primitives::child_id("recording-native-tooltip", id.toStdString()),
                                placement);
  return wrapper;
}

bool RecordingControl::trigger_disabled(DeviceKind kind) const {
  const Phase phase = current_phase();
  if (countdown_running() || phase == Phase::starting || phase == Phase::stopping || start_pending()) return true;
  if (kind == DeviceKind::microphone && microphone_pending_) return true;
  if (kind == DeviceKind::camera && camera_pending_) return true;
  return false;
}

QWidget* RecordingControl::render_device_trigger(DeviceKind kind, const char* word, const char* icon,
                                                 const char* text, bool tinted) {
  const auto* provider = context_.theme.provider();
  const QString id = QStringLiteral("recording-%1").arg(word);
  auto* content = new QWidget;
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(2);
  row->addWidget(icon::icon_element(icon, 16));
  row->addWidget(icon::icon_element("chevron-down", 12));
  QWidget* trigger = nullptr;
  if (provider) {
    auto* button = primitives::element_button(*provider, id, content);
    std::string style = "overlay-trigger";
    if (trigger_disabled(kind)) style += " overlay-disabled";
    if (tinted) style += " overlay-trigger-tinted";
    button->set_style_name(style);
    button->setEnabled(!trigger_disabled(kind));
    QObject::connect(button, &QAbstractButton::clicked, this, [this, kind] { toggle_device_menu(kind); });
    trigger = button;
  } else {
    trigger = content;
  }
  trigger->setObjectName(id);
  trigger->setFocusPolicy(Qt::NoFocus);
  triggers_.emplace_back(kind, trigger);
  return with_tooltip(word, text, trigger);
}

QWidget* RecordingControl::render_bar() {
  const auto palette = theme::current_palette(context_.theme);
  auto* panel = primitives::floating_panel(palette, this);
  panel->setObjectName("recording-control-bar");
  panel->setFixedHeight(int(kBarHeight));
  panel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  QHBoxLayout* row = panel->row();
  const auto* provider = context_.theme.provider();

  const auto button = [&](const char* id, const char* icon_name, const QString& text, bool enabled,
                          std::function<void()> click) -> QWidget* {
    QWidget* control = nullptr;
    if (provider) {
      auto* b = primitives::icon_button(*provider, QString::fromLatin1(id), icon_name, 16);
      b->set_style_name("overlay");
      b->setEnabled(enabled);
      QObject::connect(b, &QAbstractButton::clicked, this, [click = std::move(click)] { click(); });
      control = b;
    } else {
      control = new QWidget;
    }
    control->setObjectName(id);
    control->setFocusPolicy(Qt::NoFocus);
    return with_tooltip(QString::fromLatin1(id), text, control);
  };
  const auto dot_button = [&](const char* id, QColor color, bool round, const QString& text, bool enabled,
                              std::function<void()> click) -> QWidget* {
    QWidget* control = nullptr;
    if (provider) {
      auto* b = primitives::element_button(*provider, QString::fromLatin1(id), primitives::color_dot(color, round));
      b->set_style_name("overlay");
      b->setEnabled(enabled);
      QObject::connect(b, &QAbstractButton::clicked, this, [click = std::move(click)] { click(); });
      control = b;
    } else {
      control = new QWidget;
    }
    control->setObjectName(id);
    control->setFocusPolicy(Qt::NoFocus);
    return with_tooltip(QString::fromLatin1(id), text, control);
  };
  const auto divider = [&] { row->addWidget(primitives::vertical_divider(palette)); };

  if (target_.label) {
    auto* label = text_label(QString::fromStdString(*target_.label), 12, 400, panel);
    label->setObjectName("recording-target-label");
    label->setContentsMargins(4, 0, 4, 0);
    label->setMaximumWidth(kLabelMaxWidth);
    label->setText(label->fontMetrics().elidedText(label->text(), Qt::ElideRight, kLabelMaxWidth - 8));
    row->addWidget(with_tooltip("recording-target-tip", target_tip(), label));
    divider();
  }

  const Phase phase = current_phase();
  const bool busy_phase = phase == Phase::starting || phase == Phase::stopping;
  const bool stopping = phase == Phase::stopping;
  if (!recording()) {
    row->addWidget(dot_button("recording-start", palette.qcolor(theme::Palette::kDanger), true, "Start recording",
                              can_start(), [this] { start_countdown(); }));
    divider();
    row->addWidget(render_device_trigger(DeviceKind::camera, "camera", camera_ ? "video" : "video-off",
                                         "Select camera", false));
    row->addWidget(render_device_trigger(DeviceKind::microphone, "microphone", microphone_ ? "mic" : "mic-off",
                                         "Select microphone", false));
  } else {
    const bool paused = phase == Phase::paused;
    row->addWidget(button("recording-pause", paused ? "play" : "pause",
                          paused ? "Resume recording" : "Pause recording", !pause_pending() && !busy_phase,
                          [this] { toggle_pause(); }));
    row->addWidget(dot_button("recording-stop", palette.qcolor(theme::Palette::kText), false, "Stop recording",
                              !stopping, [this] { stop_recording(false); }));
    auto* time = text_label(QString::fromStdString(elapsed_text(phase, elapsed_seconds_)), 12, 400, panel);
    QFont mono = time->font();
    mono.setFamilies(theme::geist_mono_families());
    time->setFont(mono);
    time->setObjectName("recording-elapsed");
    time->setMinimumWidth(64);
    time->setAlignment(Qt::AlignCenter);
    row->addWidget(time);
    divider();
    if (camera_at_start())
      row->addWidget(render_device_trigger(DeviceKind::camera, "camera", camera_ ? "video" : "video-off",
                                           "Select camera", false));
    row->addWidget(render_device_trigger(DeviceKind::microphone, "microphone", microphone_ ? "mic" : "mic-off",
                                         "Select microphone", false));
  }
  const bool audio_enabled = !system_audio_pending_ && !start_pending() && !busy_phase && !countdown_running();
  row->addWidget(button("recording-system-audio", system_audio_ ? "volume-2" : "volume-x",
                        system_audio_ ? "Turn system sounds off" : "Turn system sounds on", audio_enabled,
                        [this] { toggle_system_audio(); }));
  if (!recording()) {
    row->addWidget(render_device_trigger(DeviceKind::ios_device, "ios-device", "smartphone", "Select iPhone or iPad",
                                         ios_device_id_.has_value()));
    divider();
    row->addWidget(button("recording-cancel", "x", "Close", !countdown_running(), [this] { cancel(); }));
  } else {
    divider();
    row->addWidget(button("recording-discard", "trash-2", "Discard recording", !stopping,
                          [this] { stop_recording(true); }));
  }
  return panel;
}

QWidget* RecordingControl::render_countdown_card() {
  const auto palette = theme::current_palette(context_.theme);
  auto* card = primitives::floating_panel(palette, this);
  card->setObjectName("recording-countdown");
  card->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  QHBoxLayout* row = card->row();
  row->setContentsMargins(16, 10, 16, 10);
  row->setSpacing(12);
  auto* seconds = text_label(QString::number(countdown_seconds_shown()), 30, 600, card);
  seconds->setObjectName("recording-countdown-seconds");
  row->addWidget(seconds);
  auto* column = new QWidget(card);
  auto* lines = new QVBoxLayout(column);
  lines->setContentsMargins(0, 0, 0, 0);
  lines->setSpacing(2);
  lines->addWidget(text_label("Recording starts soon", 12, 500, column));
  auto* hint = text_label("Press Escape to cancel", 12, 400, column);
  QPalette muted = hint->palette();
  muted.setColor(QPalette::WindowText, palette.qcolor(theme::Palette::kMutedText));
  hint->setPalette(muted);
  lines->addWidget(hint);
  row->addWidget(column);
  if (const auto* provider = context_.theme.provider()) {
    auto* cancel_button = primitives::icon_button(*provider, "recording-countdown-cancel", "x", 16);
    cancel_button->set_style_name("overlay");
    cancel_button->setObjectName("recording-countdown-cancel");
    cancel_button->setFocusPolicy(Qt::NoFocus);
    QObject::connect(cancel_button, &QAbstractButton::clicked, this, [this] { cancel(); });
    row->addWidget(with_tooltip("recording-countdown-cancel", "Cancel countdown", cancel_button));
  }
  return card;
}

}  // namespace marvokel::recording
