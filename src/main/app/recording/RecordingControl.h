#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "app/daemon/DaemonClient.h"
#include "app/daemon/DaemonRecords.h"
#include "app/recording/BundleFolder.h"
#include "app/recording/HandOver.h"
#include "app/recording/PanelGeometry.h"
#include "app/recording/PanelStage.h"
#include "app/recording/RecorderPhase.h"
#include "app/state/BundlesInHand.h"
#include "app/state/CameraPreviewPosition.h"
#include "app/windows/registry/WindowRegistry.h"

class QVBoxLayout;

namespace marvokel::state {
struct AppContext;
}
namespace marvokel::menu {
class MenuState;
}
namespace marvokel::primitives {
class FloatingPanel;
}

// The recording control panel: the floating bar that prepares, starts,
// pauses, stops and discards a screen recording and switches its devices.
// One per open panel; every field lives on the UI thread.
namespace marvokel::recording {

// What the capture workflow hands over when the user has chosen a target.
struct PanelTarget {
  TargetRect rect;
  std::optional<std::uint32_t> display_id;
  std::optional<std::uint64_t> window_id;
  std::uint8_t kind = 1;  // 0 display, 1 area, 2 window
  std::optional<std::string> label;
  bool all_in_one = false;
};

inline constexpr std::uint8_t kWindowTarget = 2;

// How long a quit waits for a running recording to stop and be handed over.
inline constexpr std::chrono::seconds kQuitStopLimit{15};

enum class DeviceKind : std::uint8_t { microphone = 0, camera = 1, ios_device = 2 };

// The first "TARGET_CLOSED" message of a session; the daemon client's reader
// thread writes it, the UI thread takes it.
class TargetClosedSlot {
 public:
  void store_first(const std::string& message);
  std::optional<std::string> take();

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> message_;  // guarded by mutex_
};

// The start outcome of the deferred start and stop replies.
using ReplyResult = daemon::DaemonResult<json::Json>;

class RecordingControl : public QWidget, public registry::RecordingControlView {
  Q_OBJECT

 public:
  static constexpr const char* kWindowTitle = "Marvokel recording controls";

  // Opens the panel for the target or re-targets the open one.
  static void open_panel(state::AppContext& context, const PanelTarget& target);
  // The registered panel, if any.
  static RecordingControl* find_open();
  // Before another capture: an open panel that records nothing closes its
  // menu and gives way (a closed menu is enough unless forced); true when
  // it did, its registry entry then gone.
  static bool close_idle_panel(state::AppContext& context, bool force);

  RecordingControl(state::AppContext& context, const PanelTarget& target);
  ~RecordingControl() override;

  // registry::RecordingControlView
  bool refresh_suppressed() const override;
  void refresh() override;

  // ---- geometry
  void sync_panel_frame(bool menu_requested);
  void apply_pending_frame();
  std::vector<DisplayArea> displays() const;
  float content_width() const;
  bool grown() const;
  // Tab moved the focus into this active panel: the window is 52 high.
  bool focus_shown() const;

  // ---- bar
  bool can_start() const;
  void start_countdown();
  // Remaining time while the countdown runs; none when it ended.
  std::optional<std::chrono::nanoseconds> countdown_tick();
  void toggle_pause();
  bool close_menus_on_escape();
  void cancel();
  void escape_pressed();

  // ---- device menus
  void toggle_device_menu(DeviceKind kind);
  void open_pending_menu();
  bool set_microphone(bool on, std::optional<std::string> device_id);
  void select_device(DeviceKind kind, std::optional<daemon::MediaDevice> device);
  void toggle_device_switch(DeviceKind kind);
  void set_ios_device(std::optional<daemon::MediaDevice> device);
  void apply_device_lists(std::uint64_t generation, DeviceKind kind, daemon::DaemonResult<daemon::MediaDeviceLists> lists);
  void apply_ios_devices(std::uint64_t generation, daemon::DaemonResult<std::vector<daemon::MediaDevice>> devices);

  // ---- start preparation and start
  void begin_start();
  void prepare_exclusions();
  void protect_camera_preview(std::vector<std::uint32_t> excluded);
  void report_protection_failure(const daemon::DaemonError& error);
  void start_recording(std::vector<std::uint32_t> excluded, std::uint64_t generation,
                       std::expected<std::filesystem::path, BundleError> bundle);
  void finish_start(std::uint64_t session, ReplyResult outcome);
  // `start_sent`: the daemon had the start request (it is told to stop).
  void report_start_failure(std::filesystem::path folder, const daemon::DaemonError& error, bool start_sent);
  bool retarget(const PanelTarget& target);

  // ---- pause, stop, discard
  bool stop_recording(bool discard);
  void finish_stop(std::uint64_t session, Phase phase_at_request, bool discard, double active, ReplyResult outcome);
  bool report_stop_failure(const daemon::DaemonError& error, bool silent);
  void report_recording_failure(const std::string& text);
  // The daemon's session ended without a confirmed stop: the panel ends
  // with `text`, and what the bundle holds goes to the history.
  void keep_lost_recording(const std::string& text);
  // Closes the panel and tells of the failure; a begun movie goes to the history.
  void keep_failed_recording(const std::string& text, double active);
  // Quit: a recording that is starting, running or stopping is stopped and
  // handed over as Stop does; `done` runs on the UI thread once that has
  // ended either way, at once when nothing records.
  void stop_for_quit(std::function<void()> done);
  void begin_stop();
  void cancel_pending_start();
  void stop_session_idle();
  void restore_if_idle();
  void end_session();
  void close_panel_window();
  std::chrono::nanoseconds elapsed() const;
  void start_ticker();
  void apply_pause_reply(std::uint64_t session, bool pausing, ReplyResult outcome);

  // ---- events
  void apply_session_error(std::uint64_t session, const std::string& code, const std::string& message);
  // The recorded window closed before the recording started.
  void apply_target_closed(std::uint64_t window_id);
  // The daemon ended (it is started again, without the recording).
  void apply_daemon_exit(std::uint64_t session);

  // ---- camera preview and live switches
  json::Json camera_preview_params();
  std::optional<daemon::DaemonError> show_camera_preview();
  void show_camera_preview_with(std::optional<daemon::MediaDevice> device);
  bool forget_camera_preview();
  void hide_camera_preview();
  void hide_camera_preview_async();
  void move_camera_preview();
  void set_camera(bool on);
  bool set_camera_live(bool on);
  void toggle_system_audio();

  // The native window number the daemon leaves out of a recording; tests
  // put their own source in place of the X window id.
  std::function<std::optional<std::uint32_t>()> window_number_source;

  // ---- state (read by the bar and tests)
  state::AppContext& context() const { return context_; }
  const PanelTarget& target() const { return target_; }
  bool system_audio() const { return system_audio_; }
  bool microphone() const { return microphone_; }
  bool camera() const { return camera_; }
  const std::optional<std::string>& selected_microphone_id() const { return selected_mic_id_; }
  const std::optional<std::string>& selected_camera_id() const { return selected_camera_id_; }
  const std::optional<std::string>& selected_ios_device_id() const { return ios_device_id_; }
  const std::vector<daemon::MediaDevice>& device_list(DeviceKind kind) const;
  const std::optional<std::string>& default_device_id(DeviceKind kind) const;
  bool recording() const { return stage_.recording(); }
  bool pointer_inside() const { return pointer_inside_; }
  std::optional<float> measured_bar_width() const { return measured_bar_width_; }
  bool start_pending() const { return stage_.start_pending(); }
  bool countdown_running() const { return stage_.counting_down(); }
  // The countdown card shows for as long as the countdown runs.
  bool countdown_shown() const { return stage_.counting_down(); }
  std::uint32_t countdown_seconds_shown() const;
  bool pause_pending() const;
  bool microphone_pending() const { return microphone_pending_; }
  bool camera_pending() const { return camera_pending_; }
  bool system_audio_pending() const { return system_audio_pending_; }
  bool camera_preview_shown() const { return camera_preview_shown_; }
  bool camera_at_start() const;
  std::uint64_t session_counter() const { return session_counter_; }
  std::uint64_t start_generation() const { return start_generation_; }
  std::uint64_t device_list_generation() const { return device_list_generation_; }
  std::uint64_t elapsed_seconds() const { return elapsed_seconds_; }
  std::optional<std::filesystem::path> bundle_path() const;
  std::optional<DeviceKind> pending_menu_kind() const;
  menu::MenuState* menu_state() const { return menu_; }
  const std::optional<PanelRect>& pending_frame() const { return pending_frame_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct PendingMenu {
    DeviceKind kind;
    QString trigger_id;
    QRect trigger_bounds;
  };

  // Rendering (ControlBar.cpp): coalesced onto the next UI turn, so that a
  // click handler never deletes its own button.
  void render();
  void render_now();
  // The clock's new time on the bar as it stands.
  void show_elapsed();
  QWidget* render_bar();
  QWidget* render_device_trigger(DeviceKind kind, const char* word, const char* icon, const char* text, bool tinted);
  QWidget* render_countdown_card();
  QWidget* with_tooltip(const QString& id, const QString& text, QWidget* control);
  // The target's tip, wrapped to the room the bar leaves in the window.
  QString target_tip() const;
  void refresh_target_tip();
  bool trigger_disabled(DeviceKind kind) const;
  std::vector<std::pair<DeviceKind, QWidget*>> triggers_;

  // Helpers shared by the flows.
  std::shared_ptr<daemon::DaemonClient> client() const;
  void notify(const std::string& title, const std::string& body) const;
  void stop_countdown();
  std::uint64_t raise_session();
  void drop_session_listeners();
  void register_error_listener(std::uint64_t session);
  void release_camera_protection();
  void spawn_start_task(std::vector<std::uint32_t> excluded, std::uint64_t generation, daemon::PendingReply protection);
  void remember_choice(std::uint8_t device, bool value);
  void end_recording_session();
  void hand_over(bool discard, RecordingResultView result, double active);
  // Ends the panel's recording state; the bundle written, held in hand until
  // its hand-over ends, and the quit waiters go to the caller.
  struct ClosedRecording {
    std::optional<std::filesystem::path> folder;
    std::shared_ptr<const state::BundlesInHand::Hold> hold;
    std::vector<std::function<void()>> waiters;
  };
  ClosedRecording close_recording();
  // A stop for a recording the panel gave up on, its answer only logged.
  void send_abandoned_stop();

 public:
  // Menu rows (DeviceMenus.cpp); public for tests.
  struct Row {
    std::string label;
    bool checked = false;
    bool disabled = false;
    std::function<void()> action;
  };
  std::vector<Row> build_device_menu(DeviceKind kind);
  std::vector<Row> build_ios_menu();

 private:
  void show_menu(const PendingMenu& menu, std::vector<Row> rows, bool update_only);
  void refresh_device_list(DeviceKind kind);

  state::AppContext& context_;
  PanelTarget target_;

  bool system_audio_ = false;
  bool microphone_ = false;
  bool camera_ = false;
  std::optional<std::string> selected_mic_id_;
  std::optional<std::string> selected_camera_id_;
  std::optional<std::string> ios_device_id_;
  std::optional<std::string> ios_device_name_;

  std::vector<daemon::MediaDevice> ios_devices_, microphones_, cameras_;
  std::optional<std::string> default_mic_id_, default_camera_id_, no_default_;
  std::optional<PendingMenu> pending_menu_;
  std::optional<QString> shown_menu_anchor_;
  menu::MenuState* menu_ = nullptr;
  bool pointer_inside_ = false;
  std::optional<PanelRect> pending_frame_;
  std::optional<float> measured_bar_width_;

  PanelStage stage_;

  std::uint64_t device_list_generation_ = 0;
  std::uint64_t start_generation_ = 0;
  std::uint64_t session_counter_ = 0;

  bool system_audio_pending_ = false;
  bool microphone_pending_ = false;
  bool camera_pending_ = false;

  bool camera_preview_shown_ = false;
  std::uint64_t elapsed_seconds_ = 0;
  bool ticker_running_ = false;
  std::optional<daemon::DaemonSubscription> error_listener_;
  std::shared_ptr<TargetClosedSlot> target_closed_message_;
  std::shared_ptr<state::CameraPreviewPosition> camera_position_ = std::make_shared<state::CameraPreviewPosition>();
  std::optional<daemon::DaemonSubscription> position_listener_;
  // The quit waiting for this recording's end.
  std::vector<std::function<void()>> quit_waiters_;

  // Widgets.
  QVBoxLayout* root_ = nullptr;
  QWidget* bar_ = nullptr;
  QWidget* card_ = nullptr;
  bool render_scheduled_ = false;
  bool focus_rendered_ = false;  // focus_shown() as the bar was last built
  bool frame_task_scheduled_ = false;
};

}  // namespace marvokel::recording
