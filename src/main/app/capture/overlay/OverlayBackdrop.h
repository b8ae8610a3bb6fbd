#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QFuture>
#include <QImage>
#include <QRect>

namespace marvokel::state {
struct AppContext;
}

// What the overlay windows paint under their dimming where no compositing
// manager runs: pictures of the displays, grabbed on the capture pool while
// the UI thread goes on (and beside the daemon's freeze), handed to the
// windows just before they are shown.
namespace marvokel::capture {

struct DisplayBackdrop {
  QRect area;  // the display, root coordinates
  std::optional<QImage> picture;
};
using BackdropGrab = QFuture<std::vector<DisplayBackdrop>>;

// Starts grabbing every display; none where a compositing manager shows the
// desktop through the overlay. The windows of an ended session must be gone
// from the screen before: their unmapping is pushed to the server first.
std::optional<BackdropGrab> start_backdrop_grab();

// Once `grab` is done (at once without one): gives its pictures to the
// session's windows holding `generation` and shows them, unless the session
// number moved on from `session` meanwhile.
void reveal_with_backdrops(state::AppContext& context, std::optional<BackdropGrab> grab, std::uint64_t generation,
                           std::uint64_t session);

}  // namespace marvokel::capture
