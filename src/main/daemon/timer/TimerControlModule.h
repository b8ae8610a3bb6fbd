#pragma once

#include <chrono>
#include <memory>

#include <QObject>
#include <QTimer>

#include "daemon/core/Module.h"
#include "daemon/panels/FloatingPanel.h"
#include "daemon/timer/TimerButton.h"

namespace marvokel::daemon {

// One second of the countdown, and the tick that shows it; tests shorten it.
inline constexpr std::chrono::milliseconds kCountdownTick{1000};

// "timer-control": the countdown button before a timed screenshot. Emits
// "completed" when it runs out and "cancel" when the user stops it. Main thread.
class TimerControlModule final : public ContractModule<protocol::DaemonContract::TimerControl> {
 public:
  explicit TimerControlModule(LineWriter& out, std::chrono::milliseconds tickInterval = kCountdownTick);
  ~TimerControlModule() override;

  void handleShow(const std::optional<protocol::Params>& params, const std::string& requestId);
  void handleHide(const std::string& requestId);
  void showPanel(int x, int y, int seconds, const QColor& accentColor, const QColor& foregroundColor);
  void startCountdown(int seconds);
  void cancelTimer();
  void hidePanel();

  FloatingPanel* panel() const { return panel_.get(); }
  TimerButton* timerButton() const { return timerButton_; }
  bool isCounting() const { return timer_.isActive(); }

 private:
  struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
  };

  void handleMethod(Method method, const std::optional<protocol::Params>& params,
                    const std::string& requestId) override;
  void tick();

  std::chrono::milliseconds tick_;
  // Dropped later, not at once: the panel may be in the middle of its own click or key.
  std::unique_ptr<FloatingPanel, DeleteLater> panel_;
  TimerButton* timerButton_ = nullptr;  // owned by panel_
  QTimer timer_;
  std::chrono::steady_clock::time_point end_;
  // Callbacks hold the module through this: after the module is gone they do nothing.
  std::shared_ptr<TimerControlModule*> self_;
  // Work queued on the main thread runs in this object's name: dropped with the module.
  QObject queueContext_;
};

}  // namespace marvokel::daemon
