#pragma once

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

 private:
  xcb_connection_t* conn_ = nullptr;
  std::uint32_t root_ = 0;
  std::vector<std::pair<std::uint8_t, std::uint16_t>> grabbed_;
};

}  // namespace marvokel::test
