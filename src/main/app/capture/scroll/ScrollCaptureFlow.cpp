#include "app/capture/scroll/ScrollCaptureFlow.h"

#include <QPointer>
#include <QWidget>

#include "app/capture/CaptureFiles.h"
#include "app/capture/Coordinator.h"
#include "app/capture/flows/CaptureEntries.h"
#include "app/capture/SessionState.h"
#include "app/capture/scroll/ScrollCaptureSession.h"
#include "app/config/SettingsStore.h"
#include "app/intents/ShellActions.h"
#include "app/state/AppContext.h"
#include "app/system/Notification.h"
#include "app/system/native/Screens.h"
#include "app/theme/Theme.h"

namespace marvokel::scroll {

namespace {

// The display the capture area lies on: by its id when known, else the one
// holding the area's centre.
std::optional<ScrollDisplay> display_of(const daemon::CaptureRect& area) {
  const auto displays = native::displays();
  const QPointF centre(area.x + area.width / 2.0, area.y + area.height / 2.0);
  const native::Display* found = nullptr;
  for (const auto& display : displays) {
    if (area.display_id && display.id == *area.display_id) found = &display;
  }
  for (const auto& display : displays) {
    if (!found && native::contains_point(native::display_bounds(display), centre)) found = &display;
  }
  if (!found) return std::nullopt;
  return ScrollDisplay{native::display_bounds(*found), native::visible_frame(*found), found->id};
}

ScrollCaptureServices services_for(capture::Coordinator& coordinator) {
  state::AppContext& context = coordinator.context();
  ScrollCaptureServices s;
  s.client = coordinator.services().daemon;
  s.icons = context.desktop_icons;
  s.make_temp = [](const std::filesystem::path& destination) -> std::expected<std::filesystem::path, std::string> {
    auto temp = capture::coordinator::create_temp_capture_file(destination);
    if (!temp) return std::unexpected(temp.error().message());
    return *temp;
  };
  s.inspect = [](const std::filesystem::path& temp, const std::filesystem::path& destination,
                 std::string_view empty_message) -> std::expected<std::filesystem::path, std::string> {
    auto final_path = capture::coordinator::inspect_capture_file(temp, destination, empty_message);
    if (!final_path) return std::unexpected(final_path.error().message());
    return *final_path;
  };
  s.finish_screenshot = [&context](const std::filesystem::path& path, std::function<void()> done) {
    capture::Coordinator* current = capture::find_coordinator(context);
    if (!current) return done();
    current->finish_screenshot(path, true, std::move(done));
  };
  s.close_owner_windows = [&context](std::optional<std::uint64_t> number) { close_owner_windows(context, number); };
  s.set_hotkeys = [&context](bool on) {
    if (context.native_shell) context.native_shell->set_scroll_capture_keys(on);
  };
  s.notify = [&context](std::string_view title, std::string_view body) {
    if (capture::Coordinator* current = capture::find_coordinator(context)) {
      current->notify(std::string(title), std::string(body));
    } else {
      notification::notify_owned(title, body);
    }
  };
  s.display_for = display_of;
  s.destination_path = [](const std::string& folder, const std::string& name) {
    return capture::coordinator::capture_destination_path(folder, name);
  };
  s.palette = theme::current_palette(context.theme);
  s.parent = coordinator.tasks();
  return s;
}

}  // namespace

void start_scroll_capture(capture::Coordinator& coordinator, capture::CaptureRequest request) {
  const config::SettingsConfig settings = coordinator.services().settings->store()->snapshot();
  const auto name = capture::coordinator::screenshot_file_name(*coordinator.services().settings->store());
  ScrollStartParams params{name.folder, name.name, speed_from_setting(settings.scroll_capture.auto_scroll_speed),
                           max_height_from_setting(settings.scroll_capture.max_height)};

  // A scroll capture never freezes the screen; a generation that came along
  // anyway is released rather than left frozen.
  request.frozen_frame.reset();
  if (request.generation) capture::release_generation_later(coordinator.context(), *request.generation);

  ScrollCaptureRequest scroll_request;
  scroll_request.session_number = request.session_number;
  scroll_request.area = request.area;
  scroll_request.icon_hold = std::move(request.icon_hold);
  for (std::uint32_t id : request.excluded_window_ids) scroll_request.excluded_window_ids.push_back(id);
  ScrollCaptureSession::start(services_for(coordinator), std::move(scroll_request), std::move(params));
}

void begin_scroll_capture(state::AppContext& context) {
  if (scroll_capture_active().load()) return;
  // The area overlay hands the selection to the coordinator, whose dispatch
  // starts the session above.
  capture::begin_area_capture(context, capture::OverlayPurpose::ScrollCapture);
}

void scroll_capture_enter(state::AppContext&) { finish_from_hotkey(); }
void scroll_capture_escape(state::AppContext&) { cancel_from_hotkey(); }

void register_scroll_owner(state::AppContext& context, std::uint64_t session_number, QWidget* window) {
  context.scroll_owners[session_number].push_back(window);
}

void close_owner_windows(state::AppContext& context, std::optional<std::uint64_t> session_number) {
  if (!session_number) return;
  auto it = context.scroll_owners.find(*session_number);
  if (it == context.scroll_owners.end()) return;
  const auto windows = std::move(it->second);
  context.scroll_owners.erase(it);
  for (const QPointer<QWidget>& window : windows) {
    // The selector windows were kept open for the capture; they go for good.
    if (window) {
      window->close();
      window->deleteLater();
    }
  }
}

}  // namespace marvokel::scroll
