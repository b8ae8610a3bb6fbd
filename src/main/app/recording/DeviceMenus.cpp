// The camera, microphone and iPhone/iPad menus of the recording bar, their
// background list refreshes and the microphone and iOS-device choices.
#include <algorithm>
#include <cstdio>

#include <fmt/format.h>

#include "app/config/SettingsHandle.h"
#include "app/config/SettingsStore.h"
#include "app/daemon/DaemonRequests.h"
#include "app/intents/RecordingControlFailure.h"
#include "app/recording/BarRules.h"
#include "app/recording/RecordingControl.h"
#include "app/recording/ReplyTasks.h"
#include "app/state/AppContext.h"
#include "app/state/ApplySettings.h"
#include "app/ui/menu/MenuState.h"
#include "common/log/Log.h"
#include "common/protocol/DaemonContract.h"

namespace marvokel::recording {
namespace {

using Recorder = protocol::DaemonContract::ScreenRecorder;
using Control = protocol::DaemonContract::RecordingControl;

inline constexpr int kMenuWidth = 224;
inline constexpr int kMenuMaxWidth = 256;
inline constexpr int kMenuOffsetX = -104;
inline constexpr int kMenuOffsetY = 8;

std::string string_member(const json::Json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

daemon::DaemonResult<std::vector<daemon::MediaDevice>> read_ios_devices(const json::Json& reply) {
  std::vector<daemon::MediaDevice> devices;
  const auto list = reply.is_object() ? reply.find("devices") : reply.end();
  if (!reply.is_object() || list == reply.end() || !list->is_array())
    return std::unexpected(daemon::DaemonError::message("listIOSDevices: no device list in the reply"));
  for (const auto& entry : *list) {
    if (!entry.is_object()) continue;
    devices.push_back({string_member(entry, "id"), string_member(entry, "label")});
  }
  return devices;
}

}  // namespace

void RecordingControl::toggle_device_menu(DeviceKind kind) {
  QWidget* trigger = nullptr;
  for (const auto& [k, widget] : triggers_)
    if (k == kind) trigger = widget;
  const QString id = trigger ? trigger->objectName() : QString();
  const bool this_pending = pending_menu_ && pending_menu_->kind == kind;
  const bool this_shown = menu_ && menu_->is_open_for(id) && shown_menu_anchor_ == id;
  if (!this_pending && !this_shown) {
    QRect bounds = trigger ? QRect(trigger->mapTo(this, QPoint(0, 0)), trigger->size()) : QRect();
    pending_menu_ = PendingMenu{kind, id, bounds};
    sync_panel_frame(true);
    if (height() >= kMenuHeight) open_pending_menu();
    render();
    return;
  }
  pending_menu_.reset();
  if (menu_) menu_->dismiss();
  shown_menu_anchor_.reset();
  sync_panel_frame(false);
  render();
}

void RecordingControl::open_pending_menu() {
  if (!pending_menu_ || height() < kMenuHeight) return;
  const PendingMenu menu = *std::exchange(pending_menu_, std::nullopt);
  show_menu(menu, menu.kind == DeviceKind::ios_device ? build_ios_menu() : build_device_menu(menu.kind), false);
  if (menu_ && menu_->is_open_for(menu.trigger_id)) {
    ++device_list_generation_;
    refresh_device_list(menu.kind);
  }
}

void RecordingControl::show_menu(const PendingMenu& menu, std::vector<Row> rows, bool update_only) {
  if (!menu_) return;
  menu::MenuRequest request;
  request.anchor = menu.trigger_bounds.translated(kMenuOffsetX, kMenuOffsetY);
  request.min_width = kMenuWidth;
  request.max_width = kMenuMaxWidth;
  request.owner_id = menu.trigger_id;
  request.no_animation = update_only;
  QPointer<RecordingControl> self(this);
  for (auto& row : rows) {
    menu::MenuItem item;
    item.label = row.label;
    item.checked = row.checked;
    item.disabled = row.disabled;
    item.action = [self, action = std::move(row.action)] {
      if (!self) return;
      if (action) action();
      self->render();
    };
    request.items.push_back(std::move(item));
  }
  menu_->open(std::move(request));
  shown_menu_anchor_ = menu.trigger_id;
}

void RecordingControl::refresh_device_list(DeviceKind kind) {
  auto daemon = client();
  if (!daemon) return;
  const std::uint64_t generation = device_list_generation_;
  if (kind == DeviceKind::ios_device) {
    run_job<daemon::DaemonResult<std::vector<daemon::MediaDevice>>>(
        this,
        [daemon]() -> daemon::DaemonResult<std::vector<daemon::MediaDevice>> {
          if (auto running = daemon->check_running(); !running) return std::unexpected(running.error());
          auto reply = daemon->request(Control::module,
                                       protocol::DaemonContract::rawValue<Control>(Control::Method::listIosDevices));
          if (!reply) return std::unexpected(reply.error());
          return read_ios_devices(*reply);
        },
        [this, generation](daemon::DaemonResult<std::vector<daemon::MediaDevice>> devices) {
          apply_ios_devices(generation, std::move(devices));
        });
    return;
  }
  const daemon::MediaDeviceKind wanted =
      kind == DeviceKind::camera ? daemon::MediaDeviceKind::Camera : daemon::MediaDeviceKind::Microphone;
  run_job<daemon::DaemonResult<daemon::MediaDeviceLists>>(
      this, [daemon, wanted] { return daemon::list_media_devices(*daemon, std::span(&wanted, 1)); },
      [this, generation, kind](daemon::DaemonResult<daemon::MediaDeviceLists> lists) {
        apply_device_lists(generation, kind, std::move(lists));
      });
}

void RecordingControl::apply_device_lists(std::uint64_t generation, DeviceKind kind,
                                          daemon::DaemonResult<daemon::MediaDeviceLists> lists) {
  if (device_list_generation_ != generation) return;
  if (!lists) {
    log::error("devices", "list failed: {}", lists.error().text());
    return;
  }
  const bool camera = kind == DeviceKind::camera;
  auto& held = camera ? cameras_ : microphones_;
  auto& held_default = camera ? default_camera_id_ : default_mic_id_;
  auto& fresh = camera ? lists->cameras : lists->microphones;
  auto& fresh_default = camera ? lists->default_camera_id : lists->default_microphone_id;
  if (fresh == held && fresh_default == held_default) return;
  held = std::move(fresh);
  held_default = std::move(fresh_default);
  for (const auto& [k, trigger] : triggers_) {
    if (k != kind || !menu_ || !menu_->is_open_for(trigger->objectName())) continue;
    show_menu(PendingMenu{kind, trigger->objectName(), QRect(trigger->mapTo(this, QPoint(0, 0)), trigger->size())},
              build_device_menu(kind), true);
  }
  render();
}

void RecordingControl::apply_ios_devices(std::uint64_t generation,
                                         daemon::DaemonResult<std::vector<daemon::MediaDevice>> devices) {
  if (!devices) {
    log::error("devices", "iOS device list failed: {}", devices.error().text());
    return;
  }
  if (device_list_generation_ != generation) return;
  const bool vanished =
      ios_device_id_ && std::ranges::none_of(*devices, [&](const auto& d) { return d.id == *ios_device_id_; });
  if (*devices == ios_devices_ && !vanished) return;
  ios_devices_ = std::move(*devices);
  if (vanished) set_ios_device(std::nullopt);
  for (const auto& [k, trigger] : triggers_) {
    if (k != DeviceKind::ios_device || !menu_ || !menu_->is_open_for(trigger->objectName())) continue;
    show_menu(PendingMenu{k, trigger->objectName(), QRect(trigger->mapTo(this, QPoint(0, 0)), trigger->size())},
              build_ios_menu(), true);
  }
  render();
}

std::vector<RecordingControl::Row> RecordingControl::build_device_menu(DeviceKind kind) {
  const bool camera = kind == DeviceKind::camera;
  const auto shown = display_devices(device_list(kind));
  const auto& default_id = default_device_id(kind);
  const auto& selected = camera ? selected_camera_id_ : selected_mic_id_;
  std::vector<Row> rows;
  rows.push_back({camera ? "Camera" : "Microphone", camera ? camera_ : microphone_, false,
                  [this, kind] { toggle_device_switch(kind); }});
  // The default row looks the device up in the display list, so a blank
  // label shows the id.
  std::string default_label = "System Default";
  if (default_id) {
    for (const auto& device : shown)
      if (device.id == *default_id) default_label = fmt::format("System Default ({})", device.label);
  }
  // During a recording only the camera in use may be picked.
  const bool lock_camera = camera && recording();
  const std::optional<std::string> active = selected ? selected : default_id;
  rows.push_back({default_label, !selected, lock_camera && selected && selected != default_id,
                  [this, kind] { select_device(kind, std::nullopt); }});
  for (const auto& device : shown) {
    rows.push_back({device.label, selected == device.id, lock_camera && active != device.id,
                    [this, kind, device] { select_device(kind, device); }});
  }
  return rows;
}

std::vector<RecordingControl::Row> RecordingControl::build_ios_menu() {
  std::vector<Row> rows;
  rows.push_back({"None", !ios_device_id_, false, [this] { set_ios_device(std::nullopt); }});
  for (const auto& device : ios_devices_)
    rows.push_back({device.label, ios_device_id_ == device.id, false, [this, device] { set_ios_device(device); }});
  return rows;
}

void RecordingControl::toggle_device_switch(DeviceKind kind) {
  if (kind == DeviceKind::camera) set_camera(!camera_);
  else set_microphone(!microphone_, selected_mic_id_);
}

void RecordingControl::select_device(DeviceKind kind, std::optional<daemon::MediaDevice> device) {
  if (kind == DeviceKind::camera) {
    if (recording()) set_camera(true);
    else show_camera_preview_with(device);
    return;
  }
  const std::optional<std::string> id = device ? std::optional(device->id) : std::nullopt;
  if (!set_microphone(true, id) || recording()) return;
  const std::optional<std::string> name =
      device ? std::optional(display_devices({*device}).front().label) : std::nullopt;
  if (auto handle = state::handles(context_).settings) {
    handle->store()->update([&](config::SettingsConfig& s) {
      s.recording.selected_mic_id = id;
      s.recording.selected_mic_name = name;
    });
  }
}

bool RecordingControl::set_microphone(bool on, std::optional<std::string> device_id) {
  if (microphone_pending_ || start_pending()) return false;
  if (!recording()) {
    microphone_ = on;
    selected_mic_id_ = device_id;
    remember_choice(std::uint8_t(state::RecordingDevice::Microphone), on);
    render();
    return true;
  }
  json::Json params = json::Json::object();
  params["enabled"] = on;
  if (device_id) params["deviceId"] = *device_id;
  auto daemon = client();
  auto sent = daemon ? daemon::screen_recorder_call(*daemon, Recorder::Method::setMicrophone, std::move(params))
                     : daemon::DaemonResult<daemon::PendingReply>(
                           std::unexpected(daemon::DaemonError::message("Daemon is not available")));
  if (!sent) {
    intents::report_recording_control_failure(sent.error());
    return false;
  }
  microphone_pending_ = true;
  render();
  const std::uint64_t session = session_counter_;
  const bool was_recording = recording();
  await_on_pool(std::move(*sent), this, [this, session, was_recording, on, device_id](ReplyResult reply) {
    if (session_counter_ != session || recording() != was_recording) return;
    microphone_pending_ = false;
    if (!reply) {
      intents::report_recording_control_failure(reply.error());
    } else {
      microphone_ = on;
      selected_mic_id_ = device_id;
    }
    render();
  });
  return true;
}

void RecordingControl::set_ios_device(std::optional<daemon::MediaDevice> device) {
  if (device) {
    ios_device_id_ = device->id;
    ios_device_name_ = device->label;
  } else {
    ios_device_id_.reset();
    ios_device_name_.reset();
  }
  if (auto handle = state::handles(context_).settings) {
    handle->store()->update([&](config::SettingsConfig& s) {
      if (device) s.recording.ios_device = config::IosDeviceSettings{device->id, device->label};
      else s.recording.ios_device.reset();
    });
  }
  render();
}

void RecordingControl::remember_choice(std::uint8_t device, bool value) {
  state::remember_device_toggle(recording(), target_.all_in_one, static_cast<state::RecordingDevice>(device), value,
                                context_);
}

}  // namespace marvokel::recording
