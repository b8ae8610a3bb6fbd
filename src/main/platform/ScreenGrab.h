#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/Geometry.h"
#include "platform/RgbaImage.h"

namespace marvokel::platform {

enum class ExcludedWindows { leaveOut, keep };

// The screen as shown inside `area` (root coordinates, clipped to the root
// window). With `leaveOut`, windows marked for exclusion (CaptureExclusion.h)
// are not in the picture: where they show (inside their shape), what lies
// beneath them is rebuilt from the other windows' own content, and bare
// desktop beneath them as the screen shows the root window
// (rootBackgroundPicture), else black. Any thread. Fails without a display or
// for an empty area.
std::expected<RgbaImage, std::string> grabScreen(const Rect& area,
                                                 ExcludedWindows excluded = ExcludedWindows::leaveOut);

// Gives the pixel buffer of a grab that is no longer needed back for later
// grabs, whose pages are then already faulted in; a few are kept, the rest
// freed. Any thread.
void keepPixelsForGrabs(std::vector<std::uint8_t>&& pixels);

// A kept pixel buffer (see keepPixelsForGrabs) of `size` to twice `size`
// bytes' capacity, its old pixels left in it, taken out of the keep; empty
// when none is. For a picture that lives long beside the grabs (a
// recording's), which gives it back when done. Any thread.
std::vector<std::uint8_t> takeKeptPixels(std::size_t size);

// Readies grabs ahead of the first one asked for: one grab of the whole root
// into the kept shared memory, its pixel buffer kept for later grabs, so
// that both sides have faulted in their pages. Runs on the returned thread;
// grabScreen calls made meanwhile wait for it (they would otherwise do the
// same work beside it, each the slower). Nothing to do without a display.
std::jthread startGrabWarmUp();

// Lets go of what grabs keep for later ones (the pixel buffers handed back
// and the shared memory): megabytes for a full screen, worth holding while
// captures follow one another, not while the program sits idle. The next
// grab makes them again. Any thread.
void releaseKeptGrabMemory();

// The capacity of the largest pixel buffer kept for later grabs (0 when
// none). For tests.
std::size_t largestKeptPixelBuffer();

// As above with `leaveOut`, and the windows `alsoLeaveOut` names are left
// out too: client ids (the window manager's frame goes with its client) or
// top-level ids. Ids of windows that are gone are passed over.
std::expected<RgbaImage, std::string> grabScreen(const Rect& area, std::span<const std::uint32_t> alsoLeaveOut);

// Windows left out of a grab of `area` (marked ones and those `alsoLeaveOut`
// names, as above) that cover part of it, with what it takes to paint what
// lies beneath them. For grabs made elsewhere (a recording's shared memory).
class LeftOutWindows {
 public:
  // Fails without a display or when the window tree cannot be read.
  static std::expected<LeftOutWindows, std::string> find(const Rect& area, std::span<const std::uint32_t> alsoLeaveOut);
  // As above, looked for after the grab, with `before` found just before it:
  // where a window `before` left out showed is rebuilt too, since the grab
  // may hold a window hidden or moved between the grab and this look.
  static std::expected<LeftOutWindows, std::string> find(const Rect& area, std::span<const std::uint32_t> alsoLeaveOut,
                                                         const LeftOutWindows& before);
  // None covers the area: the plain grab is the picture.
  bool empty() const { return !stack_; }
  // Repaints the covered parts of `image`, a grab of `area`, as grabScreen would.
  void paintBeneath(const Rect& area, RgbaImage& image) const;
  // The parts paintBeneath repaints (root coordinates).
  std::vector<Rect> parts() const;

  struct Stack;

 private:
  std::shared_ptr<const Stack> stack_;
};

// Only the windows `windows` names (as above) inside `area`, each inside its
// shape, in their stacking order over the root window as the screen shows it
// (else black); the rest of `area` that lies off the root window is
// transparent. Marked windows stay out.
std::expected<RgbaImage, std::string> composeWindows(const Rect& area, std::span<const std::uint32_t> windows);

// One id per top-level window shown now, front first: the client window
// inside a window manager's frame, else the top-level window itself. Nothing
// when the window tree cannot be read.
std::optional<std::vector<std::uint32_t>> onScreenWindowIds();

// Those of `windows` that exist (with `onScreenOnly`: that are viewable),
// that is, that a capture can leave out. Nothing when the window tree cannot
// be read.
std::optional<std::vector<std::uint32_t>> capturableWindows(std::span<const std::uint32_t> windows, bool onScreenOnly);

// How long grabWindow waits for a window to draw itself anew after it had
// the server keep its content, and the quiet that tells it is done.
inline constexpr std::chrono::milliseconds kRedrawLimit{1000};
inline constexpr std::chrono::milliseconds kRedrawQuiet{100};

// One window's own area without the window manager's frame, its whole
// content also where others cover it: contents are kept for it first (see
// keepWindowContents) when no compositing manager keeps them. A 32-bit
// window keeps its alpha. Nothing when the window is gone or not shown.
std::optional<RgbaImage> grabWindow(std::uint32_t window);

}  // namespace marvokel::platform
