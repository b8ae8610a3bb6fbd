#include "app/windows/onboarding/OnboardingWindow.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <fmt/format.h>

#include "app/config/SettingsStore.h"
#include "app/main/WindowPresets.h"
#include "app/state/AppContext.h"
#include "app/state/ApplySettings.h"
#include "app/system/Desktop.h"
#include "app/system/hotkeys/HotKeys.h"
#include "app/system/hotkeys/ShortcutLabel.h"
#include "app/theme/Fonts.h"
#include "app/theme/AppearanceEvent.h"
#include "app/theme/Theme.h"
#include "app/ui/QtText.h"
#include "app/ui/icon/Icon.h"
#include "app/ui/primitives/Button.h"
#include "app/ui/primitives/Scrollbar.h"
#include "app/ui/primitives/TextStyles.h"
#include "app/windows/registry/WindowRegistry.h"
#include "app/windows/settings/SettingsStyle.h"

namespace marvokel::onboarding {
namespace {

using settings::styled_label;

const QColor kGranted("#22c55e");

struct StepText {
  const char* icon;
  const char* title;
  const char* text;
};

// Step 1 speaks of the desktop's own shortcuts: on X11 a key another program
// grabbed first cannot be ours.
constexpr StepText kSteps[] = {
    {"aperture", "Welcome to Marvokel", "Your new screenshot tool"},
    {"keyboard", "Disable Desktop Screenshot Shortcuts",
     "To use Marvokel's shortcuts, disable your desktop's own screenshot shortcuts first."},
    {"keyboard", "Set Your Shortcuts", "Customize keyboard shortcuts for quick captures. Click to record a new shortcut."},
    {"shield", "Check Your Desktop", "Marvokel checks that your desktop offers what it needs"},
};

struct Run {
  const char* text;
  bool bold;
};

// Shown when "Open Keyboard Settings" finds no settings program to start.
constexpr const char* kKeyboardSettingsMissing =
    "No keyboard settings program was found on this desktop. Turn off its screenshot shortcuts where your desktop "
    "keeps them, or choose other keys for Marvokel in the next step or in Settings \u2192 Shortcuts.";

QWidget* box(QWidget* parent, QBoxLayout::Direction direction, int gap, QBoxLayout** out) {
  auto* widget = new QWidget(parent);
  auto* layout = new QBoxLayout(direction, widget);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(gap);
  *out = layout;
  return widget;
}

QWidget* round_tile(const theme::Palette& palette, std::string_view icon_name, int size, int icon_size, int radius,
                    QWidget* parent) {
  auto* tile = new QWidget(parent);
  tile->setObjectName("onboarding-tile");
  tile->setFixedSize(size, size);
  QColor soft = palette.qcolor(theme::Palette::kAccent);
  soft.setAlphaF(0.1);
  tile->setStyleSheet(QString("#onboarding-tile{background:%1;border-radius:%2px;}").arg(soft.name(QColor::HexArgb)).arg(radius));
  auto* layout = new QVBoxLayout(tile);
  const int inset = (size - icon_size) / 2;
  layout->setContentsMargins(inset, inset, inset, inset);
  auto* glyph = icon::icon_element(icon_name, icon_size, tile);
  primitives::set_text_color(glyph, palette[theme::Palette::kAccent]);
  layout->addWidget(glyph);
  return tile;
}

QWidget* card(const theme::Palette& palette, QWidget* parent, QBoxLayout** out) {
  auto* widget = new QWidget(parent);
  widget->setObjectName("onboarding-card");
  widget->setStyleSheet(QString("#onboarding-card{background:%1;border-radius:1.5px;}")
                            .arg(palette.qcolor(theme::Palette::kSurface).name()));
  auto* layout = new QHBoxLayout(widget);
  layout->setContentsMargins(12, 12, 12, 12);
  layout->setSpacing(12);
  *out = layout;
  return widget;
}

QWidget* title_and_text(const theme::Palette& palette, const char* title, const char* text, QWidget* parent) {
  QBoxLayout* layout = nullptr;
  auto* column = box(parent, QBoxLayout::TopToBottom, 2, &layout);
  layout->addWidget(styled_label(title, 14, 500, palette.qcolor(theme::Palette::kText), column));
  layout->addWidget(styled_label(text, 12, 400, palette.qcolor(theme::Palette::kMutedText), column));
  return column;
}

}  // namespace

QWidget* render_feature_card(const char* icon_name, const char* title, const char* text, const theme::Palette& palette,
                             QWidget* parent) {
  QBoxLayout* layout = nullptr;
  auto* widget = card(palette, parent, &layout);
  layout->addWidget(round_tile(palette, icon_name, 32, 16, 16, widget), 0, Qt::AlignTop);
  layout->addWidget(title_and_text(palette, title, text, widget), 1);
  return widget;
}

QWidget* render_instruction(const char* number, std::initializer_list<Run> runs, const theme::Palette& palette,
                            QWidget* parent) {
  QBoxLayout* layout = nullptr;
  auto* row = box(parent, QBoxLayout::LeftToRight, 8, &layout);
  auto* badge = styled_label(number, 12, 500, palette.qcolor(theme::Palette::kText), row);
  badge->setObjectName("onboarding-badge");
  badge->setAlignment(Qt::AlignCenter);
  badge->setFixedSize(16, 16);
  badge->setStyleSheet(QString("#onboarding-badge{background:%1;border-radius:8px;}")
                           .arg(palette.qcolor(theme::Palette::kBorder).name()));
  layout->addWidget(badge, 0, Qt::AlignTop);
  QString html;
  for (const Run& run : runs) {
    const QString text = QString(run.text).toHtmlEscaped();
    html += run.bold ? QString("<b style='font-weight:700'>%1</b>").arg(text) : text;
  }
  auto* line = styled_label(html, 14, 400, palette.qcolor(theme::Palette::kText), row);
  line->setTextFormat(Qt::RichText);
  layout->addWidget(line, 1);
  return row;
}

bool OnboardingWindow::open_if_needed(state::AppContext& context) {
  if (!context.app_state || !context.app_state->settings) return false;
  const auto settings = context.app_state->settings->store()->snapshot();
  if (settings.onboarding.completed || settings.onboarding.skipped) return false;
  if (registry::is_open(registry::WindowKind::Onboarding)) return false;
  if (!context.theme.provider()) context.theme.init_provider();
  auto* window = new OnboardingWindow(context);
  main::place_standard_window(window, kWindowSize, kWindowSize);
  window->show();
  window->raise();
  window->activateWindow();
  window->setFocus();
  registry::register_window(registry::WindowKind::Onboarding, window);
  state::DockState::show_for_window(window, context);
  return true;
}

OnboardingWindow::OnboardingWindow(state::AppContext& context) : QWidget(nullptr, Qt::Window), context_(context) {
  setObjectName("onboarding-window");
  setWindowTitle("Marvokel");
  setAttribute(Qt::WA_DeleteOnClose);
  setFocusPolicy(Qt::StrongFocus);
  setProperty("keyContext", "Onboarding");
  theme::geist_font(this);
  const theme::Palette palette = theme::current_palette(context_.theme);
  settings::fill_background(this, palette.qcolor(theme::Palette::kBackground));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(settings::title_strip(this, "title-drag", true));
  body_ = new QScrollArea(this);
  body_->setObjectName("onboarding-body");
  body_->setWidgetResizable(true);
  body_->setFrameShape(QFrame::NoFrame);
  body_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  primitives::style_scrollbars(body_, "onboarding-body");
  layout->addWidget(body_, 1);
  render();
}

// A window closed while a row records gives the global shortcuts back.
OnboardingWindow::~OnboardingWindow() {
  if (recording_) hotkeys::suspend_shortcuts(context_, false);
}

bool OnboardingWindow::event(QEvent* event) {
  if (event->type() == theme::appearance_changed_event()) {
    // The page is built from the palette on every render.
    settings::fill_background(this, theme::current_palette(context_.theme).qcolor(theme::Palette::kBackground));
    request_render();
    return true;
  }
  return QWidget::event(event);
}

void OnboardingWindow::request_render() {
  if (render_pending_) return;
  render_pending_ = true;
  QTimer::singleShot(0, this, [this] {
    if (render_pending_) render();
  });
}

void OnboardingWindow::render() {
  render_pending_ = false;
  auto* content = new QWidget;
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(32, 8, 32, 24);
  layout->setSpacing(0);
  // A step shorter than the window stands in its middle, not at its top
  // over an empty third.
  layout->addStretch(1);
  layout->addWidget(build_step());
  layout->addSpacing(24);
  layout->addWidget(build_footer());
  layout->addStretch(1);
  delete body_->takeWidget();
  body_->setWidget(content);
}

QWidget* OnboardingWindow::build_step() {
  const theme::Palette palette = theme::current_palette(context_.theme);
  auto& provider = *context_.theme.provider();
  const int shown = std::min(step_, kLastStep);
  const StepText& text = kSteps[shown];
  QBoxLayout* layout = nullptr;
  auto* widget = box(nullptr, QBoxLayout::TopToBottom, 0, &layout);
  widget->setObjectName(qs(fmt::format("onboarding-step-{}", shown)));
  QWidget* tile = round_tile(palette, text.icon, 64, 32, shown == 0 ? 4 : 32, widget);
  layout->addWidget(tile, 0, Qt::AlignHCenter);
  layout->addSpacing(16);
  auto* title = styled_label(text.title, 20, 600, palette.qcolor(theme::Palette::kText), widget);
  title->setAlignment(Qt::AlignCenter);
  title->setObjectName("onboarding-title");
  layout->addWidget(title);
  layout->addSpacing(shown == 0 ? 8 : 4);
  auto* below = styled_label(text.text, 14, 400, palette.qcolor(theme::Palette::kMutedText), widget);
  below->setAlignment(Qt::AlignCenter);
  layout->addWidget(below);
  layout->addSpacing(16);

  if (shown == 0) {
    layout->addSpacing(8);
    layout->addWidget(render_feature_card("monitor", "Lives in Your Tray",
                                          "Marvokel runs quietly in your tray. Click the icon to access all "
                                          "features or use keyboard shortcuts for quick captures.",
                                          palette, widget));
    layout->addSpacing(12);
    layout->addWidget(render_feature_card("keyboard", "Powerful Shortcuts",
                                          "Capture screenshots instantly with customizable keyboard shortcuts for "
                                          "area, window, and full screen captures.",
                                          palette, widget));
  } else if (shown == 1) {
    QBoxLayout* steps_layout = nullptr;
    auto* steps = card(palette, widget, &steps_layout);
    delete steps_layout->parentWidget()->layout();
    auto* column = new QVBoxLayout(steps);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    column->addWidget(render_instruction("1", {{"Click the button below to open Keyboard Settings", false}}, palette, steps));
    column->addWidget(render_instruction(
        "2", {{"Find the ", false}, {"Screenshots", true}, {" shortcuts of your desktop", false}}, palette, steps));
    column->addWidget(render_instruction(
        "3", {{"Turn off ", false}, {"all screenshot shortcuts", true}, {" that use the keys you want for Marvokel", false}},
        palette, steps));
    layout->addWidget(steps);
    layout->addSpacing(12);
    auto* open = primitives::icon_text_button(provider, "onboarding-open-keyboard-settings", "external-link", 16,
                                              "Open Keyboard Settings", 8, widget);
    open->set_style_name("settings-secondary");
    connect(open, &QAbstractButton::clicked, this, [this] {
      // Without a settings program the click would do nothing at all.
      keyboard_settings_missing_ = !desktop::open_keyboard_shortcut_settings();
      request_render();
    });
    layout->addWidget(open, 0, Qt::AlignHCenter);
    if (keyboard_settings_missing_) {
      layout->addSpacing(8);
      auto* missing = styled_label(kKeyboardSettingsMissing, 12, 400, palette.qcolor(theme::Palette::kText), widget);
      missing->setObjectName("onboarding-keyboard-settings-missing");
      missing->setWordWrap(true);
      missing->setAlignment(Qt::AlignCenter);
      layout->addWidget(missing);
    }
    layout->addSpacing(12);
    layout->addWidget(styled_label("You can skip this step, but Marvokel's shortcuts may conflict with your desktop's "
                                   "defaults.",
                                   12, 400, palette.qcolor(theme::Palette::kMutedText), widget));
  } else if (shown == 2) {
    const auto settings = context_.app_state->settings->store()->snapshot();
    const struct {
      std::string_view id;
      const char* title;
      const std::string& value;
    } rows[] = {
        {kAreaRow, "Capture Area", settings.shortcuts.screenshot.area},
        {kWindowRow, "Capture Window", settings.shortcuts.screenshot.window},
        {kScreenRow, "Capture Full Screen", settings.shortcuts.screenshot.screen},
    };
    for (const auto& row : rows) {
      const bool recording = recording_ && *recording_ == row.id;
      QBoxLayout* row_layout = nullptr;
      auto* line = box(widget, QBoxLayout::LeftToRight, 8, &row_layout);
      line->setObjectName(qs(row.id));
      row_layout->addWidget(styled_label(row.title, 14, 400, palette.qcolor(theme::Palette::kText), line), 1);
      const std::string label = recording          ? "Press keys..."
                                : row.value.empty() ? "Record shortcut"
                                                    : hotkeys::shortcut_label(row.value);
      auto* button = primitives::button_from_str(provider, fmt::format("{}-shortcut", row.id), line);
      button->set_style_name("settings-secondary");
      button->setMinimumWidth(180);
      auto* text_label = styled_label(qs(label), 13, 400, palette.qcolor(theme::Palette::kText), button);
      text_label->setWordWrap(false);
      text_label->setAlignment(Qt::AlignCenter);
      button->content()->addWidget(text_label);
      connect(button, &QAbstractButton::clicked, this, [this, id = row.id] { start_recording(id); });
      row_layout->addWidget(button);
      if (!row.value.empty() && !recording) {
        auto* clear = primitives::muted_icon_button(provider, qs(fmt::format("{}-clear", row.id)), "x", 16, line);
        clear->setToolTip("Clear shortcut");
        clear->setProperty("tooltipId", qs(fmt::format("{}-clear-tip", row.id)));
        connect(clear, &QAbstractButton::clicked, this, [this, id = row.id] { set_recorded_shortcut(id, {}); });
        row_layout->addWidget(clear);
      }
      layout->addWidget(line);
      layout->addSpacing(8);
    }
    layout->addWidget(styled_label("You can change these anytime in Settings → Shortcuts", 12, 400,
                                   palette.qcolor(theme::Palette::kMutedText), widget));
  } else {
    const struct {
      const char* id;
      const char* icon;
      const char* title;
      const char* description;
      bool granted;
    } rows[] = {
        {"onboarding-screen-recording", "monitor", "Screen Recording", "Required to capture screenshots of your screen",
         context_.permissions->screen_capture_allowed()},
        {"onboarding-accessibility", "accessibility", "Accessibility", "Required to hide desktop icons when capturing",
         context_.permissions->accessibility_trusted()},
    };
    for (const auto& row : rows) {
      QBoxLayout* card_layout = nullptr;
      auto* item = card(palette, widget, &card_layout);
      item->setProperty("rowId", row.id);
      item->setProperty("granted", row.granted);
      card_layout->addWidget(round_tile(palette, row.icon, 32, 16, 16, item), 0, Qt::AlignTop);
      QBoxLayout* text_layout = nullptr;
      auto* texts = box(item, QBoxLayout::TopToBottom, 12, &text_layout);
      text_layout->addWidget(title_and_text(palette, row.title, row.description, texts));
      if (!row.granted) {
        // Nothing can be granted here: the X server offers it or not, and
        // the row turns green as soon as it does.
        auto* missing = styled_label("Not offered by this X server", 12, 500,
                                     palette.qcolor(theme::Palette::kDanger), texts);
        missing->setObjectName(row.id);
        missing->setWordWrap(false);
        text_layout->addWidget(missing, 0, Qt::AlignLeft);
      }
      card_layout->addWidget(texts, 1);
      const QColor badge_color = row.granted ? kGranted : palette.qcolor(theme::Palette::kDanger);
      auto* badge = new QWidget(item);
      badge->setObjectName(qs(fmt::format("{}-status", row.id)));
      badge->setFixedSize(20, 20);
      QColor soft = badge_color;
      soft.setAlphaF(0.2);
      badge->setStyleSheet(QString("background:%1;border-radius:10px;").arg(soft.name(QColor::HexArgb)));
      auto* badge_layout = new QVBoxLayout(badge);
      badge_layout->setContentsMargins(4, 4, 4, 4);
      auto* glyph = icon::icon_element(row.granted ? "check" : "x", 12, badge);
      primitives::set_text_color(glyph, color::quantize_to_hsla(color::Rgba{static_cast<float>(badge_color.redF()), static_cast<float>(badge_color.greenF()), static_cast<float>(badge_color.blueF()), 1.0f}));
      badge_layout->addWidget(glyph);
      card_layout->addWidget(badge, 0, Qt::AlignTop);
      layout->addWidget(item);
      layout->addSpacing(12);
    }
  }
  return widget;
}

QWidget* OnboardingWindow::build_footer() {
  const theme::Palette palette = theme::current_palette(context_.theme);
  auto& provider = *context_.theme.provider();
  QBoxLayout* layout = nullptr;
  auto* footer = box(nullptr, QBoxLayout::TopToBottom, 16, &layout);

  QBoxLayout* dots_layout = nullptr;
  auto* dots = box(footer, QBoxLayout::LeftToRight, 8, &dots_layout);
  dots_layout->addStretch(1);
  for (int i = 0; i <= kLastStep; ++i) {
    const char* state = i == step_ ? "current" : i > step_ ? "upcoming" : "past";
    auto* dot = new QWidget(dots);
    dot->setObjectName(qs(fmt::format("onboarding-dot-{}-{}", i, state)));
    dot->setFixedSize(8, 8);
    QColor color = i > step_ ? palette.qcolor(theme::Palette::kBorder) : palette.qcolor(theme::Palette::kAccent);
    if (i < step_) color.setAlphaF(0.5);
    dot->setStyleSheet(QString("background:%1;border-radius:4px;").arg(color.name(QColor::HexArgb)));
    dots_layout->addWidget(dot);
  }
  dots_layout->addStretch(1);
  layout->addWidget(dots);

  QBoxLayout* nav_layout = nullptr;
  auto* nav = box(footer, QBoxLayout::LeftToRight, 8, &nav_layout);
  auto* skip_button = primitives::button_from_str(provider, "onboarding-skip", nav);
  skip_button->set_style_name("muted");
  skip_button->content()->addWidget(styled_label("Skip for now", 13, 400, palette.qcolor(theme::Palette::kMutedText),
                                                 skip_button));
  connect(skip_button, &QAbstractButton::clicked, this, [this] { skip(); });
  nav_layout->addWidget(skip_button);
  nav_layout->addStretch(1);
  if (step_ >= 1) {
    auto* back = primitives::icon_text_button(provider, "onboarding-back", "chevron-left", 16, "Back", 4, nav);
    back->set_style_name("settings-secondary");
    connect(back, &QAbstractButton::clicked, this, [this] { previous_step(); });
    nav_layout->addWidget(back);
  }
  if (step_ < kLastStep) {
    auto* next = primitives::button_from_str(provider, "onboarding-next", nav);
    next->content()->setSpacing(4);
    next->content()->addWidget(styled_label("Next", 13, 500, palette.qcolor(theme::Palette::kOnAccent), next));
    next->content()->addWidget(icon::icon_element("chevron-right", 16, next));
    connect(next, &QAbstractButton::clicked, this, [this] { next_step(); });
    nav_layout->addWidget(next);
  } else {
    auto* done = primitives::button_from_str(provider, "onboarding-continue", nav);
    done->content()->addWidget(styled_label("Get Started", 13, 500, palette.qcolor(theme::Palette::kOnAccent), done));
    done->setEnabled(context_.permissions->screen_capture_allowed() && context_.permissions->accessibility_trusted());
    connect(done, &QAbstractButton::clicked, this, [this] { finish(); });
    nav_layout->addWidget(done);
  }
  layout->addWidget(nav);
  return footer;
}

void OnboardingWindow::previous_step() {
  if (step_ <= 0) return;
  stop_recording();
  --step_;
  request_render();
}

void OnboardingWindow::next_step() {
  if (step_ >= kLastStep) return;
  stop_recording();
  ++step_;
  if (step_ == kLastStep && !refresh_timer_) {
    // While the permission step shows, the rows follow the system within
    // an interval; leaving the step ends the refresh at its next tick.
    refresh_timer_ = new QTimer(this);
    connect(refresh_timer_, &QTimer::timeout, this, [this] { refresh_permissions(); });
    refresh_timer_->start(refresh_interval_);
  }
  request_render();
}

void OnboardingWindow::refresh_permissions() {
  if (step_ < kLastStep) {
    refresh_timer_->deleteLater();
    refresh_timer_ = nullptr;
    return;
  }
  request_render();
}

void OnboardingWindow::change(const std::function<void(config::SettingsConfig&)>& edit) {
  // The same path as the settings window's: a new screenshot shortcut is
  // registered at once, not at the next start.
  config::SettingsConfig copy;
  state::change_setting(edit, copy, context_);
}

void OnboardingWindow::end(bool completed) {
  stop_recording();
  change([completed](config::SettingsConfig& s) {
    if (completed) s.onboarding.completed = true;
    else s.onboarding.skipped = true;
  });
  registry::remove_window(registry::WindowKind::Onboarding);
  close();
}

void OnboardingWindow::finish() { end(true); }
void OnboardingWindow::skip() { end(false); }

void OnboardingWindow::start_recording(std::string_view row_id) {
  // A combination the app holds globally would go to its grab, not here.
  if (!recording_) hotkeys::suspend_shortcuts(context_, true);
  recording_ = std::string(row_id);
  setFocus(Qt::OtherFocusReason);
  request_render();
}

void OnboardingWindow::stop_recording() {
  if (!recording_) return;
  hotkeys::suspend_shortcuts(context_, false);
  recording_.reset();
  request_render();
}

bool OnboardingWindow::handle_shortcut_key(const hotkeys::Keystroke& keystroke) {
  if (!recording_) return false;
  if (keystroke.key == "escape") {
    stop_recording();
  } else if (keystroke.key == "backspace") {
    set_recorded_shortcut(*recording_, {});
  } else if (auto accelerator = hotkeys::format_shortcut(keystroke, false)) {
    set_recorded_shortcut(*recording_, *accelerator);
  }
  return true;
}

void OnboardingWindow::set_recorded_shortcut(std::string_view row_id, const std::string& accelerator) {
  change([&](config::SettingsConfig& s) {
    auto& field = row_id == kWindowRow   ? s.shortcuts.screenshot.window
                  : row_id == kScreenRow ? s.shortcuts.screenshot.screen
                                         : s.shortcuts.screenshot.area;
    field = accelerator;
  });
  stop_recording();
  request_render();
}

void OnboardingWindow::keyPressEvent(QKeyEvent* event) {
  if (handle_shortcut_key(hotkeys::keystroke_of(*event))) return;
  QWidget::keyPressEvent(event);
}

}  // namespace marvokel::onboarding
