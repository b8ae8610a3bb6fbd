#pragma once

#include <functional>

#include <QWidget>

#include "app/theme/Palette.h"

class QLabel;
class QSlider;
class QHBoxLayout;

namespace marvokel::theme {
class ThemeProvider;
}
namespace marvokel::primitives {
class KitButton;
class Switch;
}

namespace marvokel::video_editor {

struct ControlsInputs {
  bool playing = false;
  bool cut_tool = false;
  bool clip_selected = false;
  std::size_t clip_count = 0;
  double speed = 1.0;  // of the selected clip
  double playhead = 0;
  double duration = 0;  // edited duration
  float zoom = 100;
  float widest_zoom = 10;  // the zoom out button's and slider's end
  bool scrub_audio = false;
  bool operator==(const ControlsInputs&) const = default;
};

struct ControlsActions {
  std::function<void()> toggle_playback, toggle_cut_tool, delete_segment, speed_down, speed_up, zoom_out, zoom_in,
      fit;
  std::function<void(float)> set_zoom;
  std::function<void(bool)> set_scrub_audio;
};

// The help text of the help button.
QString timeline_help_text(bool cut_tool);

// The row between the preview and the timeline ("video-timeline-controls"):
// play and cut, delete, time, speed, zoom, scrub audio and help. It scrolls
// sideways when narrower than its content. UI thread.
class ControlsBar : public QWidget {
  Q_OBJECT

 public:
  ControlsBar(const theme::ThemeProvider& provider, const theme::Palette& palette, ControlsActions actions,
              QWidget* parent = nullptr);

  void refresh(const ControlsInputs& inputs);
  const ControlsInputs& inputs() const { return inputs_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QWidget* group(const char* key);
  primitives::KitButton* button(QWidget* group, const QString& id, const char* icon, const QString& tooltip,
                                std::function<void()> action);

  const theme::ThemeProvider& provider_;
  theme::Palette palette_;
  ControlsActions actions_;
  ControlsInputs inputs_;
  bool first_ = true;
  QHBoxLayout* row_ = nullptr;
  primitives::KitButton* play_ = nullptr;
  primitives::KitButton* pause_ = nullptr;
  primitives::KitButton* cut_ = nullptr;
  QWidget* delete_divider_ = nullptr;
  QWidget* delete_group_ = nullptr;
  QLabel* time_ = nullptr;
  QLabel* clips_ = nullptr;
  QWidget* speed_divider_ = nullptr;
  QWidget* speed_group_ = nullptr;
  primitives::KitButton* speed_down_ = nullptr;
  primitives::KitButton* speed_up_ = nullptr;
  QLabel* speed_label_ = nullptr;
  primitives::KitButton* zoom_out_ = nullptr;
  primitives::KitButton* zoom_in_ = nullptr;
  QSlider* zoom_ = nullptr;
  primitives::Switch* scrub_ = nullptr;
  primitives::KitButton* help_ = nullptr;
};

}  // namespace marvokel::video_editor
