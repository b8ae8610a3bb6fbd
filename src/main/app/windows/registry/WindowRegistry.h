#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>

#include <QPointer>
#include <QWidget>

// Remembers the one open window of each single-instance kind, so that an
// opener brings the existing window forward instead of opening a second one:
//   if (!registry::focus_window(kind)) { open the window; registry::register_window(kind, w); }
// UI thread only.
namespace marvokel::registry {

enum class WindowKind : std::uint8_t {
  Settings = 0,
  History = 1,
  VideoEditor = 2,
  Onboarding = 3,
  RecordingControl = 4,
  CapturePreview = 5,
  TrayMenu = 6,
  Confirmation = 7,  // the window of a confirmation prompt (the tray's hide-icon question)
};

// A registered top-level window. It notices the window's destruction, and
// view<T>() tells whether the window still is the expected kind of widget.
class WindowHandle {
 public:
  WindowHandle() = default;
  explicit WindowHandle(QWidget* window) : window_(window) {}

  QWidget* window() const { return window_.data(); }
  bool alive() const { return !window_.isNull(); }

  // The window as `View`, or null when it is gone or something else.
  template <typename View>
  View* view() const {
    return dynamic_cast<View*>(window_.data());
  }

  bool operator==(const WindowHandle& other) const { return window_ == other.window_; }

 private:
  QPointer<QWidget> window_;
};

// What the recording-control panel offers the registry: the capture overlay
// asks it to draw itself again unless it holds its drawing back for now.
class RecordingControlView {
 public:
  virtual ~RecordingControlView() = default;
  virtual bool refresh_suppressed() const = 0;
  virtual void refresh() = 0;
};

class WindowRegistry {
 public:
  // Replaces any window registered under `kind`.
  void register_window(WindowKind kind, QWidget* window);

  // Brings a live window of `kind` to the front (restoring it when minimised)
  // and activates it; false when there is none.
  bool focus_window(WindowKind kind);

  std::optional<WindowHandle> window_handle(WindowKind kind);
  bool is_open(WindowKind kind);

  // Forgets the entry; the window itself is untouched.
  std::optional<WindowHandle> remove_window(WindowKind kind);

  // Forgets the entry and closes its window when that still exists.
  void close_window(WindowKind kind);

  // Asks the registered recording-control panel to draw itself again unless
  // it holds its drawing back; true exactly when it was asked.
  bool refresh_recording_control();

 private:
  // The live window of `kind`; an entry whose window is gone is dropped.
  QWidget* live_window(WindowKind kind);

  std::unordered_map<WindowKind, WindowHandle> windows_;
};

// The application's registry, created empty on first use.
WindowRegistry& registry();

// The same operations on the application's registry.
void register_window(WindowKind kind, QWidget* window);
bool focus_window(WindowKind kind);
std::optional<WindowHandle> window_handle(WindowKind kind);
bool is_open(WindowKind kind);
std::optional<WindowHandle> remove_window(WindowKind kind);
void close_window(WindowKind kind);
bool refresh_recording_control();

}  // namespace marvokel::registry
