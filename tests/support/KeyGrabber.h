#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct xcb_connection_t;

namespace marvokel::test {

// Another X client on the test display that grabs key combinations on the
// root window, as a program holding a global shortcut would. Its grabs end
// when it is dropped.
class KeyGrabber {
 public:
  // `display` empty: $DISPLAY.
  explicit KeyGrabber(const std::string& display = {});
  ~KeyGrabber();
  KeyGrabber(const KeyGrabber&) = delete;
  KeyGrabber& operator=(const KeyGrabber&) = delete;

  // Grabs every key code of `keysym` with exactly `modifiers` (X modifier
  // masks); false when any of them is already grabbed by another client.
  bool grab(std::uint32_t keysym, std::uint16_t modifiers);
  // Lets go of everything grabbed here.
  void release_all();
  // Whether another client holds `keysym` with exactly `modifiers` on the
  // root window. The try is made with the server held, so a client grabbing
  // the same keys meanwhile is served before or after it, never refused.
  bool held_elsewhere(std::uint32_t keysym, std::uint16_t modifiers);

 private:
  struct Tried {
    std::size_t codes = 0;
    std::size_t refused = 0;
  };
  Tried try_grab(std::uint32_t keysym, std::uint16_t modifiers);

  xcb_connection_t* conn_ = nullptr;
  std::uint32_t root_ = 0;
  std::vector<std::pair<std::uint8_t, std::uint16_t>> grabbed_;
};

}  // namespace marvokel::test
