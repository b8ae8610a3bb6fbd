#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QColor>
#include <QWidget>

#include "app/config/SettingsConfig.h"
#include "app/daemon/DaemonRecords.h"

class QComboBox;

// The Devices page: the microphone and camera pickers fed by the daemon's
// device lists, and the two tests (input level meter, floating camera
// preview).
namespace marvokel::settings {

class SettingsWindow;

struct DeviceOption {
  std::string value;  // empty: the system default
  std::string label;
};

struct DevicePicker {
  std::vector<DeviceOption> options;
  std::map<std::string, std::string> labels;  // listed device id to its label as reported
  std::string selected;                       // the value shown as chosen
};

// The picker of one kind: "System Default" (naming the default device when
// it is listed with a label), the listed devices, and a saved device the
// daemon no longer lists as "{name} (unavailable)".
DevicePicker device_picker(const std::optional<daemon::MediaDeviceLists>& devices, bool camera,
                           const config::SettingsConfig& settings);

// The picker element "devices-microphone" or "devices-camera"; loads the
// lists when none are there yet and again whenever its list is opened.
QComboBox* render_device_picker(SettingsWindow& window, const QString& id, bool camera);

inline constexpr int kMeterSegments = 32;
// Lit segments of the meter for a level 0..1.
int lit_segments(float level);

bool mic_test_running_now();
bool camera_preview_running_now();

// The live input level as 32 segments; repaints itself while shown.
class LevelMeter : public QWidget {
  Q_OBJECT

 public:
  LevelMeter(const QColor& lit, const QColor& track, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor lit_;
  QColor track_;
};

}  // namespace marvokel::settings
