#include "app/windows/settings/Devices.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QPainter>
#include <QPointer>
#include <QSignalBlocker>
#include <QTimer>

#include <array>
#include <atomic>
#include <cmath>
#include <mutex>

#include <fmt/format.h>

#include "app/daemon/DaemonClient.h"
#include "app/daemon/DaemonRequests.h"
#include "app/state/ActivityFlags.h"
#include "app/state/AppContext.h"
#include "app/util/JobPool.h"
#include "app/windows/settings/SettingsWindow.h"
#include "common/json/Json.h"
#include "common/log/Log.h"
#include "common/protocol/DaemonContract.h"
#include "common/text/Utf8.h"
#include "common/thread/SerialQueue.h"

namespace marvokel::settings {
namespace {

std::atomic<float>& level_store() {
  static std::atomic<float> level{0};
  return level;
}

std::once_flag& listener_once() {
  static std::once_flag once;
  return once;
}

constexpr int kMeterFrameMs = 50;

bool blank(const std::string& text) { return text::trim_unicode_whitespace(text).empty(); }

// The picker answers every time its list opens by loading the lists again.
class DevicePickerBox : public QComboBox {
 public:
  DevicePickerBox(SettingsWindow& window, bool camera, QWidget* parent)
      : QComboBox(parent), window_(&window), camera_(camera) {}
  bool camera() const { return camera_; }
  void showPopup() override {
    if (window_) window_->ensure_devices_loaded();
    QComboBox::showPopup();
  }
  // Lays the open list out again for a changed number of entries.
  void fit_open_list() { QComboBox::showPopup(); }

 private:
  QPointer<SettingsWindow> window_;
  bool camera_;
};

// Puts the picker's options into `box` entry by entry, never emptying it,
// so that an open list stays open while it is filled again.
void fill_picker(QComboBox& box, const DevicePicker& picker) {
  const QSignalBlocker block(&box);
  int current = 0;
  for (int i = 0; i < static_cast<int>(picker.options.size()); ++i) {
    const auto& option = picker.options[static_cast<std::size_t>(i)];
    const QString label = QString::fromStdString(option.label);
    const QString value = QString::fromStdString(option.value);
    if (i < box.count()) {
      box.setItemText(i, label);
      box.setItemData(i, value);
    } else {
      box.addItem(label, value);
    }
    if (option.value == picker.selected) current = i;
  }
  while (box.count() > static_cast<int>(picker.options.size())) box.removeItem(box.count() - 1);
  box.setCurrentIndex(current);
}

}  // namespace

DevicePicker device_picker(const std::optional<daemon::MediaDeviceLists>& devices, bool camera,
                           const config::SettingsConfig& settings) {
  static const daemon::MediaDeviceLists kNone;
  const auto& lists = devices ? *devices : kNone;
  const auto& listed = camera ? lists.cameras : lists.microphones;
  const auto& default_id = camera ? lists.default_camera_id : lists.default_microphone_id;
  const auto& saved_id = camera ? settings.recording.camera.selected_device_id : settings.recording.selected_mic_id;
  const auto& saved_name =
      camera ? settings.recording.camera.selected_device_name : settings.recording.selected_mic_name;

  DevicePicker picker;
  std::string default_label = "System Default";
  if (default_id)
    for (const auto& device : listed)
      if (device.id == *default_id && !blank(device.label)) default_label = fmt::format("System Default ({})", device.label);
  picker.options.push_back({"", default_label});
  bool saved_listed = false;
  for (const auto& device : listed) {
    picker.options.push_back({device.id, blank(device.label) ? device.id : device.label});
    picker.labels[device.id] = device.label;
    if (saved_id && device.id == *saved_id) saved_listed = true;
  }
  if (saved_id && !saved_id->empty() && !saved_listed) {
    const std::string name = saved_name && !blank(*saved_name) ? std::string(text::trim_unicode_whitespace(*saved_name))
                                                               : std::string("Unknown device");
    picker.options.push_back({*saved_id, fmt::format("{} (unavailable)", name)});
  }
  picker.selected = saved_id ? *saved_id : std::string();
  return picker;
}

QComboBox* render_device_picker(SettingsWindow& window, const QString& id, bool camera) {
  if (!window.devices()) window.ensure_devices_loaded();
  const DevicePicker picker = device_picker(window.devices(), camera, window.working_copy());
  auto* box = new DevicePickerBox(window, camera, nullptr);
  box->setObjectName(id);
  fill_picker(*box, picker);
  QObject::connect(box, &QComboBox::activated, &window, [w = &window, box, camera](int index) {
    if (index < 0) return w->select_device(camera, std::nullopt);
    w->select_device(camera, box->itemData(index).toString().toStdString());
  });
  return box;
}

int lit_segments(float level) {
  const double scaled = std::round(static_cast<double>(level) * kMeterSegments);  // std::round: halves away from zero
  if (!(scaled > 0)) return 0;
  return scaled > kMeterSegments ? kMeterSegments : static_cast<int>(scaled);
}

bool mic_test_running_now() { return settings_window::mic_test_running().load(); }
bool camera_preview_running_now() { return settings_window::camera_preview_shown().load(); }

float mic_level() { return level_store().load(); }

void on_mic_level(const std::string& event, const json::Json& data) {
  if (event != "media-devices:mic-level" || !settings_window::mic_test_running().load()) return;
  double level = 0;
  if (data.is_object()) {
    const auto found = data.find("level");
    if (found != data.end() && found->is_number()) level = found->get<double>();
  }
  if (!(level >= 0)) level = 0;
  if (level > 1) level = 1;
  level_store().store(static_cast<float>(level));
}

LevelMeter::LevelMeter(const QColor& lit, const QColor& track, QWidget* parent)
    : QWidget(parent), lit_(lit), track_(track) {
  setFixedHeight(20);
  // The listener only stores the level; the meter looks at it on its own schedule.
  auto* frames = new QTimer(this);
  connect(frames, &QTimer::timeout, this, qOverload<>(&QWidget::update));
  frames->start(kMeterFrameMs);
}

void LevelMeter::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  const int lit = lit_segments(mic_level());
  const double gap = 2;
  const double width = (this->width() - gap * (kMeterSegments - 1)) / kMeterSegments;
  for (int i = 0; i < kMeterSegments; ++i) {
    painter.setBrush(i < lit ? lit_ : track_);
    painter.drawRoundedRect(QRectF(i * (width + gap), 0, width, height()), 1, 1);
  }
}

// The window's side.

void SettingsWindow::ensure_devices_loaded() {
  if (devices_loading_) return;
  devices_loading_ = true;
  if (!devices_) devices_ = daemon::MediaDeviceLists{};
  auto client = state::handles(context_).daemon;
  QPointer<SettingsWindow> self(this);
  util::job_pool()->start([client, self] {
    daemon::MediaDeviceLists lists;
    if (client) {
      constexpr std::array kinds{daemon::MediaDeviceKind::Microphone, daemon::MediaDeviceKind::Camera};
      auto listed = daemon::list_media_devices(*client, kinds);
      if (listed) lists = std::move(*listed);
      else log::error("devices", "list failed: {}", listed.error().text());
    } else {
      log::error("devices", "list failed: {}", "the daemon client is not running");
    }
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, lists = std::move(lists)]() mutable {
          if (self) self->store_devices(std::move(lists));
        },
        Qt::QueuedConnection);
  });
}

void SettingsWindow::store_devices(daemon::MediaDeviceLists lists) {
  devices_ = std::move(lists);
  devices_loading_ = false;
  // The list the user opened shows the new devices at once; the page is
  // drawn again when it closes.
  for (auto* box : findChildren<DevicePickerBox*>()) {
    if (!box->view()->isVisible()) continue;
    const int before = box->count();
    fill_picker(*box, device_picker(devices_, box->camera(), working_));
    if (box->count() != before) box->fit_open_list();
  }
  request_render();
}

void SettingsWindow::select_device(bool camera, const std::optional<std::string>& value) {
  std::optional<std::string> id;
  std::optional<std::string> name;
  if (value && !value->empty()) {
    id = *value;
    const DevicePicker picker = device_picker(devices_, camera, working_);
    if (const auto found = picker.labels.find(*value); found != picker.labels.end()) name = found->second;
  }
  change([&](config::SettingsConfig& s) {
    if (camera) {
      s.recording.camera.selected_device_id = id;
      s.recording.camera.selected_device_name = name;
    } else {
      s.recording.selected_mic_id = id;
      s.recording.selected_mic_name = name;
    }
  });
}

namespace {

// The test buttons' daemon requests, off the UI thread and in the order they
// were pressed. Each request is bounded by the client's reply time limit.
// Never destroyed: the app's quit fails whatever is still waiting.
thread::SerialQueue& device_test_queue() {
  static auto* queue = new thread::SerialQueue("device-tests");
  return *queue;
}

// Counts presses that start a test, so a failed start clears the running
// flag only when no later press has started it again.
std::atomic<std::uint64_t> mic_test_starts{0};
std::atomic<std::uint64_t> camera_preview_shows{0};

// Redraws the window, if it still exists, on the UI thread.
void render_later(QPointer<SettingsWindow> self) {
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [self] {
        if (self) self->request_render();
      },
      Qt::QueuedConnection);
}

// The daemon request of a test button: the error text, or "" on success.
using MediaDevices = protocol::DaemonContract::MediaDevices;

std::string device_test_request(const std::shared_ptr<daemon::DaemonClient>& client, MediaDevices::Method method,
                                std::optional<json::Json> params) {
  if (!client) return "the daemon client is not running";
  if (auto checked = client->check_running(); !checked) return checked.error().text();
  const std::string_view name = protocol::DaemonContract::rawValue<MediaDevices>(method);
  if (auto answer = client->request(MediaDevices::module, name, std::move(params)); !answer)
    return answer.error().text();
  return {};
}

}  // namespace

void SettingsWindow::toggle_mic_test() {
  auto client = state::handles(context_).daemon;
  auto& running = settings_window::mic_test_running();
  QPointer<SettingsWindow> self(this);
  if (!running.load()) {
    if (client) std::call_once(listener_once(), [&] { client->add_listener(on_mic_level); });
    running.store(true);
    level_store().store(0);
    json::Json params = json::Json::object();
    if (working_.recording.selected_mic_id) params["deviceId"] = *working_.recording.selected_mic_id;
    if (working_.recording.selected_mic_name) params["deviceName"] = *working_.recording.selected_mic_name;
    const std::uint64_t start = ++mic_test_starts;
    device_test_queue().async([client, params = std::move(params), self, start] {
      const std::string failure = device_test_request(client, MediaDevices::Method::startMicTest, params);
      if (failure.empty()) return;
      log::error("devices", "startMicTest failed: {}", failure);
      if (mic_test_starts.load() == start) settings_window::mic_test_running().store(false);
      render_later(self);
    });
  } else if (running.exchange(false)) {
    level_store().store(0);
    device_test_queue().async([client] {
      const std::string failure = device_test_request(client, MediaDevices::Method::stopMicTest, std::nullopt);
      if (!failure.empty()) log::error("devices", "stopMicTest failed: {}", failure);
    });
  }
  request_render();
}

void SettingsWindow::toggle_camera_preview() {
  auto client = state::handles(context_).daemon;
  auto& shown = settings_window::camera_preview_shown();
  QPointer<SettingsWindow> self(this);
  if (!shown.load()) {
    json::Json params = json::Json::object();
    const auto& camera = working_.recording.camera;
    if (camera.selected_device_id) params["deviceId"] = *camera.selected_device_id;
    if (camera.selected_device_name) params["deviceName"] = *camera.selected_device_name;
    params["flipped"] = camera.flipped;
    shown.store(true);
    const std::uint64_t show = ++camera_preview_shows;
    device_test_queue().async([client, params = std::move(params), self, show]() mutable {
      std::string failure;
      if (!client) failure = "the daemon client is not running";
      else if (auto answer = daemon::show_camera_preview_now(*client, std::move(params)); !answer)
        failure = answer.error().text();
      if (failure.empty()) return;
      log::error("devices", "camera-preview show failed: {}", failure);
      if (camera_preview_shows.load() == show) settings_window::camera_preview_shown().store(false);
      render_later(self);
    });
  } else if (shown.exchange(false)) {
    device_test_queue().async([client] {
      std::string failure;
      if (!client) failure = "the daemon client is not running";
      else if (auto answer = daemon::hide_camera_preview_now(*client); !answer) failure = answer.error().text();
      if (!failure.empty()) log::error("devices", "camera-preview hide failed: {}", failure);
    });
  }
  request_render();
}

}  // namespace marvokel::settings
