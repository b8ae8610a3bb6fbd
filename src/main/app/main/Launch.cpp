#include "app/main/Launch.h"

#include <QApplication>
#include <QCoreApplication>
#include <QIcon>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <cstdlib>
#include <functional>
#include <vector>

#include "app/capture/Coordinator.h"
#include "app/capture/FreezeRequests.h"
#include "app/capture/overlay/AreaOverlay.h"
#include "app/capture/overlay/OverlaySessionOps.h"
#include "app/config/ConfigDir.h"
#include "app/config/SettingsConfig.h"
#include "app/config/SettingsNotices.h"
#include "app/config/SettingsStore.h"
#include "app/system/Notification.h"
#include "app/daemon/DaemonPath.h"
#include "app/editor/preview_raster/PreviewCaches.h"
#include "app/editor/window/OpenEditor.h"
#include "app/editor/actions/KeyBindings.h"
#include "app/intents/Intents.h"
#include "app/main/AppIcon.h"
#include "app/main/CommandLine.h"
#include "app/main/FollowAppearance.h"
#include "app/main/InstanceCommands.h"
#include "app/main/ShellEvents.h"
#include "app/main/WindowClosed.h"
#include "app/main/WindowOrder.h"
#include "app/recording/RecordingEvents.h"
#include "app/recording/Recovery.h"
#include "app/state/AppContext.h"
#include "app/state/ApplySettings.h"
#include "app/system/Startup.h"
#include "app/system/native/NativeWindow.h"
#include "app/system/memory/IdleReclaim.h"
#include "app/system/hotkeys/HotKeys.h"
#include "app/system/hotkeys/NativeShell.h"
#include "app/system/single_instance/FileUrl.h"
#include "app/system/native/PortalAppearance.h"
#include "app/system/native/PortalAppearanceWatcher.h"
#include "app/system/native/ScreenBackdrop.h"
#include "app/system/native/XcbHotKeys.h"
#include "app/theme/Appearance.h"
#include "app/theme/Fonts.h"
#include "app/editor/export/ImageSources.h"
#include "app/ui/tooltip/TooltipService.h"
#include "app/ui/tooltip/WindowTooltips.h"
#include "app/update/UpdateFlow.h"
#include "app/util/JobPool.h"
#include "app/util/Resources.h"
#include "app/windows/keepalive/KeepAlive.h"
#include "app/windows/onboarding/OnboardingWindow.h"
#include "app/windows/pin/PinWindow.h"
#include "app/windows/settings/SettingsWindow.h"
#include "app/windows/video_editor/VideoEditorWindow.h"
#include "common/log/Log.h"
#include "common/os/Executable.h"
#include "common/os/PrivateFiles.h"

namespace marvokel::app {
namespace {

// Starts the daemon on the background pool: its readiness may take up to the
// ready time-out, and the launch (tray icon, shortcuts, the prewarmed
// overlay) must not wait for it. `then` runs on the UI thread once the start
// has ended, with whether it succeeded, unless the launch state is gone.
void start_daemon(state::AppContext& context, const std::shared_ptr<daemon::DaemonClient>& client,
                  std::function<void(bool)> then) {
  QPointer<QObject> alive = context.continuations.get();
  util::job_pool()->start([client, alive, then = std::move(then)] {
    const bool started = client->start_logged();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [alive, started, then] {
          if (alive) then(started);
        },
        Qt::QueuedConnection);
  });
}

void act_on_command_line(state::AppContext& context, const std::vector<std::string>& arguments) {
  if (main::act_on_command_line(context, arguments) == main::AfterCommandLine::ReclaimMemory)
    memory::schedule_idle_reclaim(context);
}

void register_ui_fonts() {
  const auto folder = resources::find_resource_folder(resources::current_context(), "fonts", resources::kResourcesFolder);
  auto registered = folder ? theme::register_fonts(*folder)
                           : std::expected<void, std::string>(std::unexpected(std::string("no fonts folder found")));
  if (!registered) log::warning("fonts", "Geist could not be registered: {}", registered.error());
}

void open_keep_alive(state::AppContext& context) {
  auto window = keepalive::open_anchor_window();
  if (!window) {
    log::error("keepalive", "failed to open anchor window: {}", window.error());
    return;
  }
  context.keep_alive = std::move(*window);
  // The anchor's appearance is the desktop's; it follows every later change.
  // The first read does not hold up the launch: a portal that is still
  // starting would keep the shortcuts unanswered for up to the read's limit.
  native::read_portal_color_scheme_async(context.keep_alive.get(), [&context](std::optional<std::uint32_t> scheme) {
    main::follow_system_appearance(context, theme::appearance_of_color_scheme(scheme));
  });
  new native::PortalAppearanceWatcher(
      [&context](std::uint32_t scheme) {
        main::follow_system_appearance(context, theme::appearance_of_color_scheme(scheme));
      },
      context.keep_alive.get());
}

// Global shortcuts and the tray icon: from here on settings changes reach them.
void bring_up_native_shell(state::AppContext& context, const config::SettingsConfig& settings) {
  auto service = native::create_xcb_hotkey_service([&context](std::uint32_t id, bool pressed) {
    if (pressed) context.shell_events.push(intents::HotKey{id});
  });
  if (!service) log::warning("hotkey", "manager unavailable: {}", service.error());
  auto shell = std::make_unique<hotkeys::NativeShell>(
      service ? std::move(*service) : nullptr,
      [&context](intents::ShellEvent event) { context.shell_events.push(std::move(event)); });
  // A hidden icon (general.hideMenuBarIcon) is not made at all.
  shell->update_tray(state::current_snapshot(context, settings));
  shell->register_shortcuts(state::shortcut_bindings(settings));
  context.native_shell = std::move(shell);
}

}  // namespace

std::shared_ptr<daemon::DaemonClient> create_daemon_client(const std::shared_ptr<config::SettingsHandle>& settings,
                                                           std::shared_ptr<intents::DesktopIconHider> desktop_icons,
                                                           std::filesystem::path daemon_path,
                                                           daemon::DaemonClientTimings timings) {
  daemon::DaemonClientOptions options;
  options.timings = timings;
  options.quit_preparation.release_desktop_icons = [hider = std::move(desktop_icons)](daemon::DaemonClient& client) {
    intents::release_desktop_icons(*hider, client, intents::RestoreMode::Shutdown);
  };
  options.quit_preparation.save_changed_settings = [weak = std::weak_ptr(settings)] {
    if (auto handle = weak.lock()) handle->store()->flush(*handle);
  };
  return daemon::DaemonClient::create(std::move(daemon_path), std::move(options));
}

void activate_application(state::AppContext& context) {
  std::vector<QWidget*> shown;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->isVisible() && window != context.keep_alive.get() && !native::is_tray_icon_window(window))
      shown.push_back(window);
  }
  // Raised back to front, the app's windows keep their order above other
  // programs' windows, and the one last put in front stays there.
  QWidget* front = nullptr;
  for (QWidget* window : main::back_to_front(std::move(shown))) {
    window->raise();
    if (!window->testAttribute(Qt::WA_ShowWithoutActivating)) front = window;
  }
  if (front) front->activateWindow();
}

void install_shell_actions(state::AppContext& context) {
  auto& actions = context.actions;
  actions.run_intent = [&context](intents::IntentCode code, std::optional<intents::Anchor> anchor) {
    intents::run_intent(context, code, anchor);
  };
  actions.open_video_editor = [&context](const std::optional<std::filesystem::path>& path) {
    video_editor::VideoEditorWindow::open_path(context, path);
  };
  actions.open_settings = [&context](settings_page::SettingsPage page) {
    settings::SettingsWindow::open(context, page);
  };
  actions.open_image_path = [&context](const std::filesystem::path& path, bool) { editor::open_image_path(context, path); };
  actions.capture_for_editor = [&context](QWidget* window, std::function<void(const std::string&, int, int)> insert) {
    return capture::capture_for_editor(context, capture::PendingEditorCapture{window, std::move(insert)});
  };
  actions.open_pin = [&context](const std::filesystem::path& path) { pin::PinWindow::open_for_path(context, path); };
  actions.set_prerecording_escape = [&context](bool on) { hotkeys::set_prerecording_escape(context, on); };
  actions.end_overlay_session = [&context] { capture::end_session(context); };
  actions.activate = [&context] { activate_application(context); };
  actions.path_from_file_url = single_instance::path_from_argument;
  // Ends the event loop outright: Qt's quit() first asks every window to
  // close and gives up when one declines (the history window always does,
  // closing itself later), which left the app running without its daemon.
  actions.terminate = [] { QCoreApplication::exit(0); };
}

std::optional<int> on_launch(state::AppContext& context, const std::vector<std::string>& arguments,
                             single_instance::CommandReceiver commands) {
  context.window_closed = main::watch_window_closes([&context](QWidget*) { memory::schedule_idle_reclaim(context); });
  main::watch_window_order();
  const bool file_argument = main::has_file_argument(arguments);
  // No activation policy to set: without a window the app shows nothing but its tray icon.

  // Credentials that cannot be stored protected are told by notification,
  // from load on.
  config::set_notice_sink(
      [](std::string_view title, std::string_view body) { notification::notify_static(title, body); });
  auto loaded = config::SettingsConfig::load();
  if (!loaded) {
    log::error("settings", "failed to load config: {}", loaded.error());
    return 1;
  }
  auto settings = std::make_shared<config::SettingsHandle>(std::move(*loaded));
  // The history, its thumbnails, window places and kept wallpapers as an
  // earlier version may have left them: open to others. Off the UI thread.
  (void)util::run_job([folder = config::config_dir()] { (void)os::make_private_tree(folder); });

  auto client = create_daemon_client(settings, context.desktop_icons, daemon::resolve_daemon_path());
  context.app_state = state::AppState{client, settings};  // UpdateState starts empty
  // What acts on the user's requests (the command line, later launches'
  // commands, shortcuts and tray clicks) starts once the daemon's start has
  // ended, so intents find it ready as when the launch waited for it; the
  // tray icon and the shortcuts come up meanwhile. A file to open does not
  // wait: it needs no daemon.
  auto pending_commands = std::make_shared<single_instance::CommandReceiver>(std::move(commands));
  auto serve_requests = [&context, arguments, file_argument, pending_commands] {
    if (!file_argument) act_on_command_line(context, arguments);
    main::forward_instance_commands(std::move(*pending_commands), context);
    main::dispatch_app_events(context);
  };
  start_daemon(context, client, [&context, file_argument, serve_requests](bool started) {
    if (!file_argument) serve_requests();
    if (!started) return;
    // After the requests that waited for the daemon (their drain is queued
    // first): a capture among them warms the daemon itself, and a prewarm
    // beside it would only compete with its grab.
    QMetaObject::invokeMethod(
        context.continuations.get(), [&context] { capture::prewarm_freeze_on_launch(context); },
        Qt::QueuedConnection);
  });
  native::prepare_backdrop_grabs();
  // The tray icon and the shortcuts before the rest of the launch: they need
  // only the settings, and the icon is what tells the user the app runs.
  const config::SettingsConfig current = settings->store()->snapshot();
  bring_up_native_shell(context, current);
  capture::install_coordinator(context);
  tooltip::service().set_daemon(client, [weak = std::weak_ptr(settings)] {
    const auto handle = weak.lock();
    const std::string mode = handle ? handle->store()->snapshot().appearance.mode : std::string();
    return theme::system_is_dark(theme::parse_mode(mode)) == theme::kDark;
  });
  context.tooltip_window_closed = main::watch_window_closes(tooltip::clear_for_closed_window);
  recording::listen_for_closed_targets(context);
  // Recordings an earlier run did not finish handing over (killed, or the session ended under it).
  recording::recover_left_recordings(context);

  const std::uint8_t appearance = theme::system_is_dark(theme::parse_mode(current.appearance.mode));
  register_ui_fonts();
  // The window manager shows it for every window of the app.
  if (const auto& icon = main::decode_app_icon()) QApplication::setWindowIcon(QIcon(QPixmap::fromImage(*icon)));
  context.theme.init_provider();
  theme::install(context.theme, appearance, current.appearance.theme);

  // The overlay handles Escape itself, so the editor's bindings are the keymap's only ones.
  actions::bind_editor_keys(context);

  startup::sync_launch_at_login(current.general.start_on_login);

  // Idle memory trims empty the preview raster's caches and the decoded-image and backdrop caches.
  context.idle_reclaim.hooks.clear_preview_caches = [] {
    preview_raster::reclaim_caches();
    window::clear_pixmap_caches();
  };
  context.idle_reclaim.hooks.open_prewarmed_overlay = [&context] {
    capture::AreaOverlay::open_prewarmed_window(context);
  };
  // The grabs' kept buffers are free memory too, held for the next capture.
  context.idle_reclaim.hooks.release_free_memory = [] {
    native::release_kept_grabs();
    memory::trim_malloc_heap();
  };
  capture::AreaOverlay::open_prewarmed_window(context);
  if (update::periodic_checks_wanted(os::current_executable(), std::getenv("MARVOKEL_DEV_UPDATE_VERSION")))
    update::start_periodic_checks(context);

  open_keep_alive(context);

  onboarding::OnboardingWindow::open_if_needed(context);

  if (file_argument) {
    act_on_command_line(context, arguments);
    serve_requests();
  }
  return std::nullopt;
}

}  // namespace marvokel::app
