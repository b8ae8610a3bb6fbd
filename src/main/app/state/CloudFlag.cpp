#include "app/state/CloudFlag.h"

#include "app/config/SettingsStore.h"
#include "app/state/AppContext.h"

namespace marvokel::state {

bool set_cloud_flag(bool& window_flag, bool value, const AppContext& context, const std::function<void()>& redraw) {
  if (value) {
    const auto settings = handles(context).settings;
    if (!settings || !settings->store()->snapshot().cloud.upload_available()) return false;
  }
  window_flag = value;
  if (redraw) redraw();
  return true;
}

}  // namespace marvokel::state
