#include "platform/DamageWatch.h"

#include <poll.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/XConnection.h"

namespace marvokel::platform {

struct DamageWatch::State {
  xcb_connection_t* connection = nullptr;
  xcb_damage_damage_t damage = 0;
  std::uint8_t firstEvent = 0;
  bool looked = false;
  struct Drawn {
    Rect rect;
    std::chrono::steady_clock::time_point read;  // when it was read off the connection
  };
  // Drawn rectangles read off the connection by a wait or a follow and not yet taken.
  std::vector<Drawn> held;

  ~State() {
    if (connection == nullptr) return;
    if (damage != 0) xcb_damage_destroy(connection, damage);
    xcb_disconnect(connection);
  }
};

DamageWatch::DamageWatch(std::unique_ptr<State> state) : state_(std::move(state)) {}
DamageWatch::~DamageWatch() = default;

namespace {

std::unique_ptr<DamageWatch::State> connect(int* screen) {
  auto state = std::make_unique<DamageWatch::State>();
  state->connection = xcb_connect(nullptr, screen);
  if (xcb_connection_has_error(state->connection)) return nullptr;
  return state;
}

// The drawn rectangles of the damage events waiting on the connection,
// after those a wait or a follow already read.
std::vector<DamageWatch::State::Drawn> takeDrawn(DamageWatch::State& s) {
  std::vector<DamageWatch::State::Drawn> drawn = std::exchange(s.held, {});
  const auto now = std::chrono::steady_clock::now();
  while (XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(s.connection)}) {
    if ((event->response_type & 0x7f) != s.firstEvent + XCB_DAMAGE_NOTIFY) continue;
    const auto* notify = reinterpret_cast<const xcb_damage_notify_event_t*>(event.get());
    drawn.push_back({{notify->area.x, notify->area.y, notify->area.width, notify->area.height}, now});
  }
  return drawn;
}

enum class Awaited { readable, woken, failed };

// Until the connection has something to read, `until` passes or `wake` (-1
// for none) turns readable. With the connection failed only the other two end it.
Awaited awaitEvents(DamageWatch::State& s, std::chrono::steady_clock::time_point until, int wake) {
  const auto now = std::chrono::steady_clock::now();
  if (now >= until) return Awaited::readable;
  const int connection = xcb_connection_has_error(s.connection) ? -1 : xcb_get_file_descriptor(s.connection);
  pollfd fds[2] = {{connection, POLLIN, 0}, {wake, POLLIN, 0}};
  // To the nanosecond: a tick a millisecond late is a twentieth of a 60 Hz interval.
  const auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(until - now).count();
  const timespec timeout{static_cast<time_t>(wait / 1'000'000'000), static_cast<long>(wait % 1'000'000'000)};
  const int ready = ::ppoll(fds, 2, &timeout, nullptr);
  if (ready < 0 && errno != EINTR) return Awaited::failed;
  return (fds[1].revents & POLLIN) != 0 ? Awaited::woken : Awaited::readable;
}

}  // namespace

std::unique_ptr<DamageWatch> DamageWatch::watchScreen() {
  int screen = 0;
  auto state = connect(&screen);
  if (!state) return nullptr;
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(state->connection));
  for (int i = 0; i < screen && it.rem > 0; ++i) xcb_screen_next(&it);
  if (it.rem == 0) return nullptr;
  return start(std::move(state), it.data->root);
}

std::unique_ptr<DamageWatch> DamageWatch::watch(std::uint32_t window) {
  auto state = connect(nullptr);
  if (!state) return nullptr;
  return start(std::move(state), window);
}

std::unique_ptr<DamageWatch> DamageWatch::start(std::unique_ptr<State> state, std::uint32_t window) {
  xcb_connection_t* c = state->connection;
  const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_damage_id);
  if (extension == nullptr || !extension->present) return nullptr;
  XcbReply<xcb_damage_query_version_reply_t> version(
      xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr));
  if (!version) return nullptr;
  state->firstEvent = extension->first_event;
  state->damage = xcb_generate_id(c);
  // Every drawing operation is told with its rectangle: nothing to re-arm.
  XcbError error(xcb_request_check(
      c, xcb_damage_create_checked(c, state->damage, window, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES)));
  if (error) {
    state->damage = 0;
    return nullptr;
  }
  return std::unique_ptr<DamageWatch>(new DamageWatch(std::move(state)));
}

bool DamageWatch::takeDamage(std::optional<Rect> area) {
  State& s = *state_;
  if (xcb_connection_has_error(s.connection)) return true;
  bool damaged = !std::exchange(s.looked, true);
  for (const auto& drawn : takeDrawn(s)) {
    if (!area || !intersect(*area, drawn.rect).empty()) damaged = true;
  }
  return damaged;
}

std::optional<std::vector<Rect>> DamageWatch::takeDamagedParts(const Rect& area) {
  State& s = *state_;
  if (xcb_connection_has_error(s.connection)) return std::nullopt;
  bool all = !std::exchange(s.looked, true);
  std::vector<Rect> parts;
  for (const auto& r : takeDrawn(s)) {
    const Rect drawn = intersect(area, r.rect);
    if (!drawn.empty()) parts.push_back({drawn.x - area.x, drawn.y - area.y, drawn.width, drawn.height});
  }
  if (all) return std::nullopt;
  return parts;
}

bool DamageWatch::waitForDamage(std::optional<Rect> area, std::chrono::steady_clock::time_point until, int wake) {
  State& s = *state_;
  if (!s.looked) return true;
  for (;;) {
    if (xcb_connection_has_error(s.connection)) return true;
    s.held = takeDrawn(s);
    for (const auto& drawn : s.held) {
      if (!area || !intersect(*area, drawn.rect).empty()) return true;
    }
    if (std::chrono::steady_clock::now() >= until) return false;
    const Awaited awaited = awaitEvents(s, until, wake);
    if (awaited == Awaited::failed) return true;  // no wait to be had: look now
    if (awaited == Awaited::woken) return false;
  }
}

std::optional<DamageWatch::Arrivals> DamageWatch::followDrawing(std::optional<Rect> area,
                                                               std::chrono::steady_clock::time_point until, int wake) {
  State& s = *state_;
  s.held = takeDrawn(s);
  while (std::chrono::steady_clock::now() < until && awaitEvents(s, until, wake) == Awaited::readable) {
    s.held = takeDrawn(s);
  }
  std::optional<Arrivals> arrivals;
  for (const auto& drawn : s.held) {
    if (area && intersect(*area, drawn.rect).empty()) continue;
    if (!arrivals) arrivals = Arrivals{drawn.read, drawn.read};
    arrivals->first = std::min(arrivals->first, drawn.read);
    arrivals->latest = std::max(arrivals->latest, drawn.read);
  }
  return arrivals;
}

bool DamageWatch::waitUntilRedrawn(const Rect& area, std::chrono::milliseconds quiet,
                                   std::chrono::milliseconds limit) {
  State& s = *state_;
  if (area.empty()) return true;
  s.looked = true;
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + limit;
  auto last_drawn = Clock::now();
  // One flag per pixel of the area: drawn rectangles overlap and come in any order.
  std::vector<std::uint8_t> drawn(static_cast<std::size_t>(area.width) * area.height, 0);
  std::size_t left = drawn.size();
  for (;;) {
    if (xcb_connection_has_error(s.connection)) return false;
    for (const auto& r : takeDrawn(s)) {
      const Rect part = intersect(area, r.rect);
      if (part.empty()) continue;
      last_drawn = Clock::now();
      for (int y = part.y; y < part.bottom(); ++y) {
        std::uint8_t* row = drawn.data() + static_cast<std::size_t>(y - area.y) * area.width + (part.x - area.x);
        left -= static_cast<std::size_t>(std::count(row, row + part.width, std::uint8_t{0}));
        std::fill_n(row, part.width, std::uint8_t{1});
      }
    }
    const auto now = Clock::now();
    if (left == 0 && now - last_drawn >= quiet) return true;
    if (now >= deadline) return false;
    // Until the next drawing, the deadline, or, once all was drawn, the end of the quiet.
    const auto until = left == 0 ? std::min(deadline, last_drawn + quiet) : deadline;
    pollfd fd{xcb_get_file_descriptor(s.connection), POLLIN, 0};
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(until - now);
    if (::poll(&fd, 1, static_cast<int>(wait.count())) < 0 && errno != EINTR) return false;
  }
}

}  // namespace marvokel::platform
