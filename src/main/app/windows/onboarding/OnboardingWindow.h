#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <QWidget>

#include "app/config/SettingsConfig.h"
#include "app/system/hotkeys/FormatShortcut.h"

class QScrollArea;
class QTimer;

namespace marvokel::state {
struct AppContext;
}

// The first-run guide: welcome, the desktop's own screenshot shortcuts, the
// three capture shortcuts and the two permissions. "Get Started" and "Skip
// for now" store their flag in the settings; closing the window any other
// way stores nothing, so it opens again at the next start. UI thread only.
namespace marvokel::onboarding {

inline constexpr int kLastStep = 3;
// How often the permission step looks at the permissions again.
inline constexpr std::chrono::milliseconds kPermissionRefresh{1000};

inline constexpr std::string_view kAreaRow = "onboarding-shortcut-area";
inline constexpr std::string_view kWindowRow = "onboarding-shortcut-window";
inline constexpr std::string_view kScreenRow = "onboarding-shortcut-screen";

class OnboardingWindow : public QWidget {
  Q_OBJECT

 public:
  // Its size, also its minimum.
  static constexpr QSize kWindowSize{500, 650};

  // The launch step: opens the window (kWindowSize, centred on the primary
  // display, registered under its own kind and with the Dock state, focused)
  // while neither flag is set and none is open. True when it opened.
  static bool open_if_needed(state::AppContext& context);

  explicit OnboardingWindow(state::AppContext& context);
  ~OnboardingWindow() override;

  int step() const { return step_; }
  const std::optional<std::string>& recording() const { return recording_; }
  bool permission_refresh() const { return refresh_timer_ != nullptr; }
  void set_permission_refresh_interval(std::chrono::milliseconds interval) { refresh_interval_ = interval; }

  void next_step();
  void previous_step();
  void finish();
  void skip();
  void start_recording(std::string_view row_id);
  // True when the keystroke was taken (a row is recording).
  bool handle_shortcut_key(const hotkeys::Keystroke& keystroke);
  void set_recorded_shortcut(std::string_view row_id, const std::string& accelerator);

  // Builds the window again for the current step.
  void render();
  // A render at the next turn of the event loop: the actions run inside
  // clicks of buttons the render replaces.
  void request_render();

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QWidget* build_step();
  QWidget* build_footer();
  void refresh_permissions();
  // Through state::change_setting, as the settings window's changes.
  void change(const std::function<void(config::SettingsConfig&)>& edit);
  void end(bool completed);
  // Ends a row's recording and gives the app its global shortcuts back.
  void stop_recording();

  state::AppContext& context_;
  int step_ = 0;
  std::optional<std::string> recording_;
  // "Open Keyboard Settings" found no settings program to start.
  bool keyboard_settings_missing_ = false;
  QScrollArea* body_ = nullptr;
  QTimer* refresh_timer_ = nullptr;
  std::chrono::milliseconds refresh_interval_ = kPermissionRefresh;
  bool render_pending_ = false;
};

}  // namespace marvokel::onboarding
