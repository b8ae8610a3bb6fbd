// The audio tab: one card per track group, and the keyboard click sound.
#include <cmath>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "app/ui/icon/Icon.h"
#include "app/ui/primitives/Button.h"
#include "app/ui/primitives/TextStyles.h"
#include "app/windows/video_editor/VideoEditorWindow.h"
#include "app/windows/video_editor/panels/PanelFormat.h"
#include "app/windows/video_editor/panels/PanelKit.h"
#include "app/windows/video_editor/panels/SharedElements.h"

namespace marvokel::panels {
namespace {

const ChoicePairs kSpeeds = {{"0.5", "0.5x"},   {"0.75", "0.75x"}, {"1", "1x"}, {"1.25", "1.25x"},
                             {"1.5", "1.5x"},   {"2", "2x"},       {"3", "3x"}, {"4", "4x"}};
const ChoicePairs kKeyboardSounds = {
    {"cherry-blue", "Cherry MX Blue"}, {"cherry-brown", "Cherry MX Brown"}, {"cherry-red", "Cherry MX Red"}};

// The card's rounded, bordered surface.
class Card : public QWidget {
 public:
  Card(QColor fill, QColor border) : fill_(fill), border_(border) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(border_, 1));
    painter.setBrush(fill_);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
  }

 private:
  QColor fill_, border_;
};

std::string group_key(const model::MusicTrack& track) { return track.group_id.empty() ? track.id : track.group_id; }

// A speed as the select's value: whole numbers without decimals.
std::string speed_value(double speed) {
  const double whole = std::round(speed);
  if (std::abs(speed - whole) < 0.001) return shortest_decimal(whole);
  return shortest_decimal(speed);
}

QWidget* fixed_label(const QString& text, const theme::Palette& palette) {
  auto* label = muted_line(text, palette);
  label->setWordWrap(false);
  label->setFixedWidth(48);
  return label;
}

QWidget* track_card(const PanelEnv& env, const std::string& key, const model::MusicTrack& first, bool any_enabled) {
  auto* card = new Card(env.palette.qcolor(theme::Palette::kSurface), env.palette.qcolor(theme::Palette::kBorder));
  card->setObjectName(qs("music-card-" + key));
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(12, 12, 12, 12);
  column->setSpacing(8);
  QPointer<Window> target(&env.window);

  const std::string icon = first.source == "mic" ? "mic" : first.source == "music" ? "music" : "volume-2";
  auto* header = new QWidget;
  auto* header_row = new QHBoxLayout(header);
  header_row->setContentsMargins(0, 0, 0, 0);
  header_row->setSpacing(8);
  header_row->addWidget(icon::icon_element(icon, 16), 0, Qt::AlignVCenter);
  auto* name = panel_text(qs(first.name), 14, env.palette.qcolor(theme::Palette::kText), 500);
  name->setWordWrap(false);
  header_row->addWidget(name, 1, Qt::AlignVCenter);
  header_row->addWidget(header_switch(qs("Enable " + first.name), qs("music-enabled-" + key), any_enabled, env.palette,
                                      [target, key](bool value) {
                                        if (target) target->document().set_music_group_enabled(key, value);
                                      }),
                        0, Qt::AlignVCenter);
  if (first.source == "music") {
    auto* remove = trash_icon_button(env.provider, qs("music-remove-" + first.id), "Remove music track");
    QObject::connect(remove, &QAbstractButton::clicked, remove,
                     on_window(env.window, [id = first.id](Window& w) { w.document().remove_music_clip(id); }));
    header_row->addWidget(remove, 0, Qt::AlignVCenter);
  }
  column->addWidget(header);

  if (first.enabled) {
    SliderSpec spec;
    spec.base_id = "music-volume";
    spec.suffix = first.id;
    spec.accessible_label = "Volume";
    spec.minimum = 0;
    spec.maximum = 1;
    spec.value = first.volume;
    // The audio card lays its slider out in one row: label, slider, value.
    QWidget* block = window_slider(env, spec, [id = first.id](Window& w, float value, double step) {
      w.document().set_music_clip_volume(id, value, step);
    });
    auto* slider = block->findChild<QWidget*>(qs(element_id("music-volume", first.id)));
    auto* volume_row = new QWidget;
    auto* row = new QHBoxLayout(volume_row);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(fixed_label("Volume", env.palette));
    row->addWidget(slider, 1);
    row->addWidget(muted_line(qs(format_percent(first.volume)), env.palette));
    delete block;
    column->addWidget(volume_row);

    auto* speed = select_control(qs(element_id("music-speed", first.id)), kSpeeds, speed_value(first.speed),
                                 [target, id = first.id](std::string value) {
                                   if (target) target->document().set_music_clip_speed(id, value);
                                 });
    speed->setAccessibleName("Speed");
    auto* speed_row = new QWidget;
    auto* srow = new QHBoxLayout(speed_row);
    srow->setContentsMargins(0, 0, 0, 0);
    srow->setSpacing(8);
    srow->addWidget(fixed_label("Speed", env.palette));
    srow->addWidget(speed, 1);
    column->addWidget(speed_row);
  }
  return card;
}

}  // namespace

QWidget* render_audio_panel(const PanelEnv& env, bool keyboard_data) {
  Window& window = env.window;
  const model::VideoEditorState& state = window.document().state();
  std::vector<QWidget*> sections;
  sections.push_back(panel_header("Audio Tracks", "Manage audio tracks in your project", env.palette,
                                  action_button(env, "audio-add-music", "Add music", "plus",
                                                [](Window& w) { w.add_music(); })));

  // Groups in the order of their first clip.
  std::vector<std::string> keys;
  for (const model::MusicTrack& track : state.music_tracks) {
    if (track.source == "system" && window.playback().movie_audio_off()) continue;
    const std::string key = group_key(track);
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
  }
  for (const std::string& key : keys) {
    const model::MusicTrack* first = nullptr;
    bool any_enabled = false;
    for (const model::MusicTrack& track : state.music_tracks) {
      if (group_key(track) != key || (track.source == "system" && window.playback().movie_audio_off())) continue;
      if (!first) first = &track;
      any_enabled = any_enabled || track.enabled;
    }
    sections.push_back(track_card(env, key, *first, any_enabled));
  }
  if (keys.empty()) sections.push_back(primitives::description_text("No audio tracks.", env.palette));

  if (keyboard_data) {
    const model::AudioStyle& audio = state.audio_style;
    auto* block = new QWidget;
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* title = new QWidget;
    auto* title_row = new QHBoxLayout(title);
    title_row->setContentsMargins(0, 0, 0, 0);
    title_row->setSpacing(8);
    title_row->addWidget(icon::icon_element("keyboard", 16), 0, Qt::AlignVCenter);
    title_row->addWidget(primitives::title_text_medium("Keyboard Sound", env.palette), 1, Qt::AlignVCenter);
    QPointer<Window> target(&window);
    title_row->addWidget(header_switch("Keyboard Sound", "audio-keyboard-enabled", audio.keyboard_sound_enabled,
                                       env.palette,
                                       [target](bool value) {
                                         if (target) target->document().set_keyboard_sound_enabled(value);
                                       }),
                         0, Qt::AlignVCenter);
    column->addWidget(title);
    if (audio.keyboard_sound_enabled) {
      auto* type = select_control("audio-keyboard-type", kKeyboardSounds, audio.keyboard_sound_type,
                                  [target](std::string value) {
                                    if (target) target->document().set_keyboard_sound_type(value);
                                  });
      const bool playing = window.keyboard_demo_running();
      auto* demo = action_button(env, "audio-keyboard-demo", playing ? "Stop demo" : "Play demo",
                                 playing ? "square" : "play", [](Window& w) { w.toggle_keyboard_demo(); });
      auto* type_row = new QWidget;
      auto* trow = new QHBoxLayout(type_row);
      trow->setContentsMargins(0, 0, 0, 0);
      trow->setSpacing(8);
      trow->addWidget(labeled_control("Keyboard sound", type, env.palette), 1);
      trow->addWidget(demo, 0, Qt::AlignBottom);
      column->addWidget(type_row);

      SliderSpec spec;
      spec.base_id = "audio-keyboard-volume";
      spec.accessible_label = "audio-keyboard-volume";
      spec.minimum = 0;
      spec.maximum = 1;
      spec.value = audio.keyboard_sound_volume;
      QWidget* slider_block_widget = window_slider(env, spec, slider_setter(&Document::set_keyboard_sound_volume));
      auto* slider = slider_block_widget->findChild<QWidget*>("audio-keyboard-volume");
      auto* volume_row = new QWidget;
      auto* vrow = new QHBoxLayout(volume_row);
      vrow->setContentsMargins(0, 0, 0, 0);
      vrow->setSpacing(12);
      vrow->addWidget(slider, 1);
      vrow->addWidget(muted_line(qs(format_percent(audio.keyboard_sound_volume)), env.palette));
      delete slider_block_widget;
      column->addWidget(volume_row);
    }
    sections.push_back(block);
  }
  return panel_scaffold("audio", window.sidebar_scroll(), std::move(sections));
}

}  // namespace marvokel::panels
