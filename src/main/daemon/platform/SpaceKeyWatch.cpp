#include "daemon/platform/SpaceKeyWatch.h"

#include <poll.h>
#include <sys/eventfd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include "common/os/UniqueFd.h"
#include "common/thread/ThreadName.h"
#include "daemon/platform/XcbHandles.h"

namespace marvokel::daemon::native {

namespace {

// Raw key presses reach a root-window selection whatever holds the focus or a
// grab, and are only copies: the press still goes where it would have gone.
bool selectRawKeyPresses(xcb_connection_t* c, xcb_window_t root) {
  Reply<xcb_input_xi_query_version_reply_t> version(
      xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr));
  if (!version || version->major_version < 2) return false;
  struct {
    xcb_input_event_mask_t head;
    std::uint32_t mask;
  } selection{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS};
  Reply<xcb_generic_error_t> error(xcb_request_check(c, xcb_input_xi_select_events_checked(c, root, 1, &selection.head)));
  return error == nullptr;
}

}  // namespace

struct SpaceKeyWatch::State {
  Connection connection;
  os::UniqueFd stop;  // eventfd: written once to end the thread's wait
  std::uint8_t xinputOpcode = 0;
  std::vector<xcb_keycode_t> spaceCodes;
  std::function<void()> onSpace;
  std::jthread thread;

  // Returns when stopped or when the connection breaks.
  void run() {
    thread::set_current_name("space-key-watch");
    xcb_connection_t* c = connection.get();
    pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {stop.get(), POLLIN, 0}};
    for (;;) {
      while (Reply<xcb_generic_event_t> event{xcb_poll_for_event(c)}) handle(*event);
      if (xcb_connection_has_error(c) != 0) return;
      if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
      if ((fds[1].revents & POLLIN) != 0) return;
    }
  }

  void handle(const xcb_generic_event_t& event) {
    if ((event.response_type & 0x7f) != XCB_GE_GENERIC) return;
    const auto& generic = reinterpret_cast<const xcb_ge_generic_event_t&>(event);
    if (generic.extension != xinputOpcode || generic.event_type != XCB_INPUT_RAW_KEY_PRESS) return;
    const auto& press = reinterpret_cast<const xcb_input_raw_key_press_event_t&>(event);
    if (std::ranges::find(spaceCodes, static_cast<xcb_keycode_t>(press.detail)) != spaceCodes.end()) onSpace();
  }
};

std::unique_ptr<SpaceKeyWatch> SpaceKeyWatch::start(std::function<void()> onSpace) {
  auto state = std::make_unique<State>();
  int screenNumber = 0;
  state->connection.reset(xcb_connect(nullptr, &screenNumber));
  xcb_connection_t* c = state->connection.get();
  if (xcb_connection_has_error(c) != 0) return nullptr;
  const xcb_query_extension_reply_t* xinput = xcb_get_extension_data(c, &xcb_input_id);
  if (xinput == nullptr || xinput->present == 0) return nullptr;
  state->xinputOpcode = xinput->major_opcode;

  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
  if (screens.rem == 0) return nullptr;

  state->spaceCodes = keycodesFor(c, XK_space);
  if (state->spaceCodes.empty() || !selectRawKeyPresses(c, screens.data->root)) return nullptr;
  state->stop = os::UniqueFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!state->stop) return nullptr;
  state->onSpace = std::move(onSpace);
  State* raw = state.get();
  state->thread = std::jthread([raw] { raw->run(); });
  return std::unique_ptr<SpaceKeyWatch>(new SpaceKeyWatch(std::move(state)));
}

SpaceKeyWatch::SpaceKeyWatch(std::unique_ptr<State> state) : state_(std::move(state)) {}

SpaceKeyWatch::~SpaceKeyWatch() {
  const std::uint64_t one = 1;
  // The eventfd only fails to take a write when its counter is full, which one write cannot make it.
  [[maybe_unused]] const auto written = ::write(state_->stop.get(), &one, sizeof one);
  state_->thread.join();
}

}  // namespace marvokel::daemon::native
