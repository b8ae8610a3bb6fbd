#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QObject>
#include <QThreadPool>

#include "daemon/capture/CaptureSource.h"
#include "daemon/capture/CaptureWindowRegistryLink.h"
#include "daemon/capture/FreezeCoverWindow.h"
#include "daemon/capture/FrozenFrameStore.h"
#include "daemon/core/Module.h"
#include "daemon/platform/SpaceKeyWatch.h"

namespace marvokel::daemon {

// The timing line written after each freeze when MARVOKEL_CAPTURE_TIMING is
// set: seconds in their shortest round-trip form.
std::string freezeTimingLine(double capture, double total, std::size_t displays);

// "freeze-screen": still pictures of every display over the screen while the user selects.
class FreezeScreenModule final : public ContractModule<protocol::DaemonContract::FreezeScreen> {
 public:
  FreezeScreenModule(LineWriter& out, std::shared_ptr<CaptureSource> source,
                     FrozenFrameStore& frozen = FrozenFrameStore::shared(),
                     ScreenshotWindowRegistry& registry = captureWindowRegistry());
  explicit FreezeScreenModule(LineWriter& out);
  ~FreezeScreenModule() override;

  // The covers on screen now, in display order. Main thread.
  const std::vector<std::unique_ptr<FreezeCoverWindow>>& overlayWindows() const { return overlayWindows_; }

  void handleFreeze(bool watchSpaceKey, const std::string& requestId);
  void handleRelease(const std::string& requestId);
  void handlePrewarm(const std::string& requestId);
  void createOverlays();
  void removeOverlays();
  // Hidden covers made ahead, one per display, for the next freeze. Main thread.
  void prepareCovers();
  const std::vector<std::unique_ptr<FreezeCoverWindow>>& spareCovers() const { return spareCovers_; }
  // Spare covers that were shown give their surfaces back: fresh ones take their place.
  void releaseIdleMemory() override;
  // The Space-key watch that ends a freeze; a watch that cannot start is left out silently.
  void startKeyMonitor();
  void stopKeyMonitor();

 private:
  void handleMethod(Method method, const std::optional<protocol::Params>& params,
                    const std::string& requestId) override;

  std::shared_ptr<CaptureSource> source_;
  FrozenFrameStore& frozen_;
  ScreenshotWindowRegistry& registry_;
  std::vector<std::unique_ptr<FreezeCoverWindow>> overlayWindows_;
  // Covers of earlier freezes (or made ahead), hidden, waiting for the next one.
  std::vector<std::unique_ptr<FreezeCoverWindow>> spareCovers_;
  // Work queued on the main thread runs in this object's name: dropped with the module.
  QObject queueContext_;
  // After the queue context: the watch's thread posts to it until the watch is dropped.
  std::unique_ptr<native::SpaceKeyWatch> keyWatch_;
  // Which watch is current, so a press queued by a stopped watch ends nothing.
  std::uint64_t keyWatchGeneration_ = 0;
  QThreadPool pool_;  // last: its jobs end before the rest goes
};

}  // namespace marvokel::daemon
