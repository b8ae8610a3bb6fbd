#pragma once

#include <functional>

namespace marvokel::util {

// Runs `work` on the UI thread, from any thread, at its next turn; nothing
// once the application object is gone. `work` checks itself whether the
// objects it touches still live.
void post_to_ui(std::function<void()> work);

}  // namespace marvokel::util
