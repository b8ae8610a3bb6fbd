#pragma once

#include <cstdint>
#include <functional>

#include <QObject>

class QDBusMessage;

namespace marvokel::native {

// Hears the settings portal announce a new org.freedesktop.appearance
// color-scheme on the session bus and hands the value on, on the thread that
// owns the watcher. Without a bus it hears nothing.
class PortalAppearanceWatcher : public QObject {
  Q_OBJECT

 public:
  explicit PortalAppearanceWatcher(std::function<void(std::uint32_t)> changed, QObject* parent = nullptr);
  ~PortalAppearanceWatcher() override;

  // Whether the subscription to the portal's signal is in place.
  bool watching() const { return watching_; }

 private Q_SLOTS:
  // The whole message: Qt cannot hand a variant argument to a slot of a signal hook.
  void on_setting_changed(const QDBusMessage& message);

 private:
  std::function<void(std::uint32_t)> changed_;
  bool watching_ = false;
};

}  // namespace marvokel::native
