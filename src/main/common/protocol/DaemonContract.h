#pragma once

// The closed list of the daemon's modules and the methods each answers. Both
// programs take every module and method string from here and from nowhere
// else. Names travel exactly as written: some methods are kebab-case, one is
// spelled differently on the wire ("listIOSDevices") than in code.

#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace marvokel::protocol::DaemonContract {

template <typename MethodEnum>
struct MethodName {
  MethodEnum method;
  std::string_view wire;
};

struct CameraPreview {
  static constexpr std::string_view module = "camera-preview";
  enum class Method { show, hide, update, setContentProtection };
  static constexpr std::array<MethodName<Method>, 4> methods{{
      {Method::show, "show"},
      {Method::hide, "hide"},
      {Method::update, "update"},
      {Method::setContentProtection, "setContentProtection"},
  }};
};

struct DesktopHelper {
  static constexpr std::string_view module = "desktop-helper";
  enum class Method { hide, show };
  static constexpr std::array<MethodName<Method>, 2> methods{{{Method::hide, "hide"}, {Method::show, "show"}}};
};

struct DesktopWallpaper {
  static constexpr std::string_view module = "desktop-wallpaper";
  enum class Method { get };
  static constexpr std::array<MethodName<Method>, 1> methods{{{Method::get, "get"}}};
};

struct FreezeScreen {
  static constexpr std::string_view module = "freeze-screen";
  enum class Method { freeze, release, prewarm };
  static constexpr std::array<MethodName<Method>, 3> methods{{
      {Method::freeze, "freeze"},
      {Method::release, "release"},
      {Method::prewarm, "prewarm"},
  }};
};

struct MediaDevices {
  static constexpr std::string_view module = "media-devices";
  enum class Method { list, startMicTest, stopMicTest };
  static constexpr std::array<MethodName<Method>, 3> methods{{
      {Method::list, "list"},
      {Method::startMicTest, "startMicTest"},
      {Method::stopMicTest, "stopMicTest"},
  }};
};

struct OCR {
  static constexpr std::string_view module = "ocr";
  enum class Method { recognize };
  static constexpr std::array<MethodName<Method>, 1> methods{{{Method::recognize, "recognize"}}};
};

struct Print {
  static constexpr std::string_view module = "print";
  enum class Method { image };
  static constexpr std::array<MethodName<Method>, 1> methods{{{Method::image, "image"}}};
};

struct QRCode {
  static constexpr std::string_view module = "qrcode";
  enum class Method { detect };
  static constexpr std::array<MethodName<Method>, 1> methods{{{Method::detect, "detect"}}};
};

struct RecordingControl {
  static constexpr std::string_view module = "recording-control";
  enum class Method { listIosDevices, setTooltip };
  static constexpr std::array<MethodName<Method>, 2> methods{{
      {Method::listIosDevices, "listIOSDevices"},
      {Method::setTooltip, "setTooltip"},
  }};
};

struct RecordingOverlay {
  static constexpr std::string_view module = "recording-overlay";
  enum class Method { show, showWindow, hide };
  static constexpr std::array<MethodName<Method>, 3> methods{{
      {Method::show, "show"},
      {Method::showWindow, "showWindow"},
      {Method::hide, "hide"},
  }};
};

struct Screenshot {
  static constexpr std::string_view module = "screenshot";
  enum class Method { captureArea, captureWindow };
  static constexpr std::array<MethodName<Method>, 2> methods{{
      {Method::captureArea, "capture-area"},
      {Method::captureWindow, "capture-window"},
  }};
};

struct ScreenRecorder {
  static constexpr std::string_view module = "screen-recorder";
  enum class Method { start, pause, resume, stop, status, setMicrophone, setSystemAudio, setCamera };
  static constexpr std::array<MethodName<Method>, 8> methods{{
      {Method::start, "start"},
      {Method::pause, "pause"},
      {Method::resume, "resume"},
      {Method::stop, "stop"},
      {Method::status, "status"},
      {Method::setMicrophone, "setMicrophone"},
      {Method::setSystemAudio, "setSystemAudio"},
      {Method::setCamera, "setCamera"},
  }};
};

struct ScrollCapture {
  static constexpr std::string_view module = "scroll-capture";
  enum class Method { start, startAutoScroll, stopAutoScroll, finish, cancel };
  static constexpr std::array<MethodName<Method>, 5> methods{{
      {Method::start, "start"},
      {Method::startAutoScroll, "startAutoScroll"},
      {Method::stopAutoScroll, "stopAutoScroll"},
      {Method::finish, "finish"},
      {Method::cancel, "cancel"},
  }};
};

struct TimerControl {
  static constexpr std::string_view module = "timer-control";
  enum class Method { show, hide };
  static constexpr std::array<MethodName<Method>, 2> methods{{{Method::show, "show"}, {Method::hide, "hide"}}};
};

struct WindowSelector {
  static constexpr std::string_view module = "window-selector";
  enum class Method { list };
  static constexpr std::array<MethodName<Method>, 1> methods{{{Method::list, "list"}}};
};

// Answered by the daemon's router itself; not one of the contract's modules,
// so it is not in macOSModules().
struct System {
  static constexpr std::string_view module = "system";
  enum class Method { ping, listModules, quit };
  static constexpr std::array<MethodName<Method>, 3> methods{{
      {Method::ping, "ping"},
      {Method::listModules, "list-modules"},
      {Method::quit, "quit"},
  }};
  static constexpr std::string_view readyEvent = "system:ready";
  // Told to the app's own listeners when the daemon has gone; never on the wire.
  static constexpr std::string_view exitEvent = "system:exit";
};

template <typename T>
concept ModuleContract = requires {
  { T::module } -> std::convertible_to<std::string_view>;
  T::methods.size();
};

// The case whose wire string equals `raw` exactly (case-sensitive, untrimmed).
template <ModuleContract Contract>
constexpr std::optional<typename Contract::Method> methodFromRaw(std::string_view raw) {
  for (const auto& entry : Contract::methods)
    if (entry.wire == raw) return entry.method;
  return std::nullopt;
}

template <ModuleContract Contract>
constexpr std::string_view rawValue(typename Contract::Method method) {
  for (const auto& entry : Contract::methods)
    if (entry.method == method) return entry.wire;
  return {};
}

// The wire names of all fifteen modules.
const std::set<std::string>& macOSModules();

}  // namespace marvokel::protocol::DaemonContract
