#include "platform/ScreenGrab.h"

#include <xcb/composite.h>
#include <xcb/shape.h>
#include <xcb/shm.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "platform/CaptureExclusion.h"
#include "platform/CompositingManager.h"
#include "platform/DamageWatch.h"
#include "platform/DesktopPicture.h"
#include "platform/PixelFormat.h"
#include "platform/Prefault.h"
#include "platform/ShmSegment.h"
#include "platform/TopLevels.h"
#include "platform/XConnection.h"

namespace marvokel::platform {

namespace {

// The segment that screen grabs reuse: a fresh one per grab makes both sides
// fault in every page of it, tens of milliseconds for a full screen. It grows
// to the largest grab asked for and is dropped only while the program sits
// idle (releaseKeptGrabMemory); the connection it belongs to stays. A grab
// that finds it in use makes a segment of its own.
struct KeptSegment {
  std::mutex mutex;
  std::unique_ptr<ShmSegment> segment;  // guarded by mutex
};

KeptSegment& keptSegment() {
  static KeptSegment* const kept = new KeptSegment;
  return *kept;
}

// Pixel buffers of earlier grabs, handed back by their owners: a fresh one
// for a full screen is megabytes of pages to fault in (tens of milliseconds
// on a busy machine) before the first pixel lands. A few are kept.
struct SparePixels {
  static constexpr std::size_t kKept = 3;
  std::mutex mutex;
  std::vector<std::vector<std::uint8_t>> buffers;  // guarded by mutex
};

SparePixels& sparePixels() {
  static SparePixels* const spare = new SparePixels;
  return *spare;
}

// A warm-up of grabs under way (startGrabWarmUp).
struct WarmUp {
  // A grab waits no longer than this for it: past it the server is stuck
  // and the grab would be too.
  static constexpr std::chrono::seconds kLongestWait{2};
  std::mutex mutex;
  std::condition_variable over;
  bool running = false;  // guarded by mutex
};

WarmUp& warmUp() {
  static WarmUp* const warm = new WarmUp;
  return *warm;
}

void waitForWarmUp() {
  WarmUp& warm = warmUp();
  std::unique_lock lock(warm.mutex);
  warm.over.wait_for(lock, WarmUp::kLongestWait, [&warm] { return !warm.running; });
}

// A kept buffer of `least` to `most` bytes' capacity, taken out of the keep;
// empty when none is.
std::vector<std::uint8_t> takeSparePixels(std::size_t least, std::size_t most) {
  SparePixels& spare = sparePixels();
  std::lock_guard lock(spare.mutex);
  const auto fits = std::ranges::find_if(
      spare.buffers, [&](const auto& b) { return b.capacity() >= least && b.capacity() <= most; });
  if (fits == spare.buffers.end()) return {};
  std::vector<std::uint8_t> pixels = std::move(*fits);
  spare.buffers.erase(fits);
  return pixels;
}

// An image of the given size whose every pixel the caller sets: a kept
// buffer when one is large enough, its old pixels left in it.
RgbaImage imageToFill(int width, int height) {
  const std::size_t size = static_cast<std::size_t>(width) * height * 4;
  RgbaImage image;
  image.width = width;
  image.height = height;
  image.pixels = takeSparePixels(size, SIZE_MAX);
  if (image.pixels.capacity() < size) {
    image.pixels.reserve(size);
    prefault(image.pixels.data(), size);
  }
  image.pixels.resize(size);
  return image;
}

bool grabRootShm(XConnection& x, const Rect& r, RgbaImage& out) {
  const int bpp = x.bitsPerPixel(x.screen()->root_depth);
  // Rows are padded to 32 bits at most.
  const std::size_t size = static_cast<std::size_t>(r.height) * ((static_cast<std::size_t>(r.width) * bpp + 31) / 32 * 4);
  KeptSegment& kept = keptSegment();
  std::unique_lock lock(kept.mutex, std::try_to_lock);
  std::unique_ptr<ShmSegment> own;
  if (lock.owns_lock() && (!kept.segment || kept.segment->size() < size || !kept.segment->ready())) {
    kept.segment.reset();
    kept.segment = std::make_unique<ShmSegment>(x, size);
  }
  if (!lock.owns_lock()) own = std::make_unique<ShmSegment>(x, size);
  const ShmSegment& shm = own ? *own : *kept.segment;
  if (!shm.ready()) return false;
  XcbReply<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(
      x.raw(),
      xcb_shm_get_image(x.raw(), x.root(), static_cast<std::int16_t>(r.x), static_cast<std::int16_t>(r.y),
                        static_cast<std::uint16_t>(r.width), static_cast<std::uint16_t>(r.height), ~0u,
                        XCB_IMAGE_FORMAT_Z_PIXMAP, shm.seg(), 0),
      nullptr));
  if (!reply || reply->size > size) return false;
  return paintServerImage(shm.data(), reply->size, r.width, r.height,
                          imageFormatFor(x.screen()->root_depth, nullptr), out, 0, 0, Paint::replace);
}

bool grabRoot(XConnection& x, const Rect& r, RgbaImage& out) {
  if (x.hasShm() && grabRootShm(x, r, out)) return true;
  return paintDrawable(x.raw(), x.root(), r.x, r.y, r.width, r.height,
                       imageFormatFor(x.screen()->root_depth, nullptr), out, 0, 0, Paint::replace);
}

std::vector<xcb_window_t> managedClients(XConnection& x) {
  if (auto list = x.property(x.root(), x.atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW)) return list->cardinals();
  return {};
}


// The bounding shape of `t` from its reply (window-relative, inside the
// border); none when the window is not cut.
std::optional<std::vector<Rect>> shapeOf(const TopLevel& t, const xcb_shape_get_rectangles_reply_t& reply) {
  const xcb_rectangle_t* rects = xcb_shape_get_rectangles_rectangles(&reply);
  const int count = xcb_shape_get_rectangles_rectangles_length(&reply);
  const int ox = t.outer.x + t.border, oy = t.outer.y + t.border;
  std::vector<Rect> shape;
  for (int i = 0; i < count; ++i) shape.push_back({ox + rects[i].x, oy + rects[i].y, rects[i].width, rects[i].height});
  if (shape.size() == 1 && shape.front() == t.outer) return std::nullopt;
  return shape;
}

// The root's children that hold each of `windows` (their frames when a window
// manager reparented them), in the same order; XCB_NONE for one that is gone.
// All climb a level at a time together: one wait for the server per level,
// not one per level and window.
std::vector<xcb_window_t> topLevelsOf(XConnection& x, std::span<const xcb_window_t> windows) {
  xcb_connection_t* c = x.raw();
  std::vector<xcb_window_t> tops(windows.begin(), windows.end());
  std::vector<std::size_t> climbing(tops.size());
  for (std::size_t i = 0; i < climbing.size(); ++i) climbing[i] = i;
  for (int depth = 0; depth < 64 && !climbing.empty(); ++depth) {
    std::vector<xcb_query_tree_cookie_t> cookies;
    cookies.reserve(climbing.size());
    for (const std::size_t i : climbing) cookies.push_back(xcb_query_tree(c, tops[i]));
    std::vector<std::size_t> higher;
    for (std::size_t k = 0; k < climbing.size(); ++k) {
      const std::size_t i = climbing[k];
      XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, cookies[k], nullptr));
      if (!tree) {
        tops[i] = XCB_NONE;
      } else if (tree->parent != x.root() && tree->parent != XCB_NONE) {
        tops[i] = tree->parent;
        higher.push_back(i);
      }
    }
    climbing = std::move(higher);
  }
  for (const std::size_t i : climbing) tops[i] = XCB_NONE;  // deeper than any real tree
  return tops;
}

xcb_window_t topLevelOf(XConnection& x, xcb_window_t window) { return topLevelsOf(x, {&window, 1}).front(); }

}  // namespace

std::optional<std::vector<TopLevel>> topLevels(XConnection& x, std::span<const std::uint32_t> alsoLeaveOut) {
  xcb_connection_t* c = x.raw();
  std::vector<TopLevel> result;
  const xcb_query_tree_cookie_t treeCookie = xcb_query_tree(c, x.root());
  // Asked for with the tree: managed windows carry the mark on the client,
  // inside the window manager's frame.
  const xcb_get_property_cookie_t clientList =
      requestProperty(c, x.root(), x.atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
  XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, treeCookie, nullptr));
  const auto listed = takeProperty(c, clientList, XCB_ATOM_WINDOW);
  if (!tree) return std::nullopt;
  const std::vector<xcb_window_t> managed = listed ? listed->cardinals() : std::vector<xcb_window_t>{};
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  const int count = xcb_query_tree_children_length(tree.get());
  const xcb_atom_t mark = captureExclusionAtom(x);

  const xcb_query_extension_reply_t* shapeExtension = xcb_get_extension_data(c, &xcb_shape_id);
  const bool shapes = shapeExtension != nullptr && shapeExtension->present;

  struct Cookies {
    xcb_get_window_attributes_cookie_t attrs;
    xcb_get_geometry_cookie_t geometry;
    xcb_get_property_cookie_t mark;
    std::optional<xcb_shape_get_rectangles_cookie_t> shape;
  };
  std::vector<Cookies> cookies;
  for (int i = 0; i < count; ++i) {
    cookies.push_back({xcb_get_window_attributes(c, children[i]), xcb_get_geometry(c, children[i]),
                       requestProperty(c, children[i], mark),
                       shapes ? std::optional(xcb_shape_get_rectangles(c, children[i], XCB_SHAPE_SK_BOUNDING))
                              : std::nullopt});
  }
  std::vector<xcb_get_property_cookie_t> marks;
  for (xcb_window_t id : managed) marks.push_back(requestProperty(c, id, mark));
  std::unordered_set<xcb_window_t> excluded;
  for (int i = 0; i < count; ++i) {
    XcbReply<xcb_get_window_attributes_reply_t> attrs(xcb_get_window_attributes_reply(c, cookies[i].attrs, nullptr));
    XcbReply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, cookies[i].geometry, nullptr));
    const bool marked = takeProperty(c, cookies[i].mark).has_value();
    XcbReply<xcb_shape_get_rectangles_reply_t> shape(
        cookies[i].shape ? xcb_shape_get_rectangles_reply(c, *cookies[i].shape, nullptr) : nullptr);
    if (!attrs || !g) continue;
    TopLevel t;
    t.window = children[i];
    t.border = g->border_width;
    t.outer = {g->x, g->y, g->width + 2 * g->border_width, g->height + 2 * g->border_width};
    t.depth = g->depth;
    t.visual = attrs->visual;
    t.drawn = attrs->map_state == XCB_MAP_STATE_VIEWABLE && attrs->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT;
    if (shape) t.shape = shapeOf(t, *shape);
    if (marked) excluded.insert(t.window);
    result.push_back(t);
  }

  std::vector<xcb_window_t> clients = captureExcludedWindows();
  clients.insert(clients.end(), alsoLeaveOut.begin(), alsoLeaveOut.end());
  for (std::size_t i = 0; i < managed.size(); ++i) {
    if (takeProperty(c, marks[i])) clients.push_back(managed[i]);
  }
  // A child of the root is its own top-level window; the others are looked up.
  std::unordered_set<xcb_window_t> onRoot;
  for (const TopLevel& t : result) onRoot.insert(t.window);
  std::vector<xcb_window_t> inside;
  for (const xcb_window_t client : clients) {
    if (onRoot.contains(client))
      excluded.insert(client);
    else
      inside.push_back(client);
  }
  for (const xcb_window_t top : topLevelsOf(x, inside))
    if (top != XCB_NONE) excluded.insert(top);
  for (TopLevel& t : result) t.excluded = excluded.contains(t.window);
  return result;
}

std::vector<Rect> shownIn(const TopLevel& t, const Rect& area) {
  if (!t.shape) {
    const Rect whole = intersect(t.outer, area);
    return whole.empty() ? std::vector<Rect>{} : std::vector{whole};
  }
  std::vector<Rect> parts;
  for (const Rect& r : *t.shape) {
    if (const Rect part = intersect(r, area); !part.empty()) parts.push_back(part);
  }
  return parts;
}

Rect boundingBox(std::span<const Rect> rects) {
  Rect box = rects.front();
  for (const Rect& r : rects) {
    const int left = std::min(box.x, r.x), top = std::min(box.y, r.y);
    box = {left, top, std::max(box.right(), r.right()) - left, std::max(box.bottom(), r.bottom()) - top};
  }
  return box;
}

bool paintTopLevel(XConnection& x, const TopLevel& t, const Rect& part, RgbaImage& out, int dx, int dy, Paint paint) {
  const ServerImageFormat format = imageFormatFor(t.depth, x.visual(t.visual));
  if (x.hasComposite()) {
    const xcb_pixmap_t pixmap = xcb_generate_id(x.raw());
    XcbError error(xcb_request_check(x.raw(), xcb_composite_name_window_pixmap_checked(x.raw(), t.window, pixmap)));
    if (!error) {
      const bool painted = paintDrawable(x.raw(), pixmap, part.x - t.outer.x, part.y - t.outer.y, part.width,
                                         part.height, format, out, dx, dy, paint);
      xcb_free_pixmap(x.raw(), pixmap);
      if (painted) return true;
    }
  }
  // Not redirected: only the window's visible part can be had.
  return paintDrawable(x.raw(), t.window, part.x - t.outer.x - t.border, part.y - t.outer.y - t.border, part.width,
                       part.height, format, out, dx, dy, paint);
}

namespace {

// Paints what `clip` would show without the excluded windows.
void rebuild(XConnection& x, const Rect& grabArea, const Rect& clip, const std::vector<TopLevel>& stack,
             RgbaImage& out) {
  const int ox = clip.x - grabArea.x, oy = clip.y - grabArea.y;
  if (auto background = rootBackgroundPicture(clip, stack)) {
    for (int y = 0; y < clip.height; ++y) {
      std::copy_n(background->pixel(0, y), clip.width * 4, out.pixel(ox, oy + y));
    }
  } else {
    for (int y = 0; y < clip.height; ++y) {
      for (int xx = 0; xx < clip.width; ++xx) {
        std::uint8_t* p = out.pixel(ox + xx, oy + y);
        p[0] = p[1] = p[2] = 0;
        p[3] = 255;
      }
    }
  }
  for (const TopLevel& t : stack) {
    if (!t.drawn || t.excluded) continue;
    const std::vector<Rect> parts = shownIn(t, clip);
    if (parts.empty()) continue;
    if (!t.shape) {
      paintTopLevel(x, t, parts.front(), out, parts.front().x - grabArea.x, parts.front().y - grabArea.y, Paint::over);
      continue;
    }
    // A cut window: painted over a copy of what lies beneath, of which only
    // its shape's parts are taken.
    const Rect box = boundingBox(parts);
    RgbaImage painted(box.width, box.height);
    const int bx = box.x - grabArea.x, by = box.y - grabArea.y;
    for (int y = 0; y < box.height; ++y) std::copy_n(out.pixel(bx, by + y), box.width * 4, painted.pixel(0, y));
    paintTopLevel(x, t, box, painted, 0, 0, Paint::over);
    for (const Rect& part : parts) {
      for (int y = part.y; y < part.bottom(); ++y) {
        std::copy_n(painted.pixel(part.x - box.x, y - box.y), part.width * 4,
                    out.pixel(part.x - grabArea.x, y - grabArea.y));
      }
    }
  }
}

}  // namespace

struct LeftOutWindows::Stack {
  std::vector<TopLevel> windows;
  // What to rebuild: where the left-out windows show inside the area.
  std::vector<Rect> parts;
};

namespace {

// Where the left-out windows of `windows` show inside `area`. A shape of many
// parts (rounded corners) is rebuilt as one box: beneath where the window
// does not show, the rebuild gives what the grab has.
std::vector<Rect> leftOutParts(const std::vector<TopLevel>& windows, const Rect& area) {
  std::vector<Rect> all;
  for (const TopLevel& t : windows) {
    if (!t.excluded || !t.drawn) continue;
    std::vector<Rect> parts = shownIn(t, area);
    constexpr std::size_t kMostParts = 16;
    if (parts.size() > kMostParts) parts = {boundingBox(parts)};
    all.insert(all.end(), parts.begin(), parts.end());
  }
  return all;
}

}  // namespace

std::expected<LeftOutWindows, std::string> LeftOutWindows::find(const Rect& area,
                                                               std::span<const std::uint32_t> alsoLeaveOut) {
  return find(area, alsoLeaveOut, LeftOutWindows());
}

std::expected<LeftOutWindows, std::string> LeftOutWindows::find(const Rect& area,
                                                               std::span<const std::uint32_t> alsoLeaveOut,
                                                               const LeftOutWindows& before) {
  XConnection* x = XConnection::shared();
  if (x == nullptr) return std::unexpected("No X display");
  auto stack = topLevels(*x, alsoLeaveOut);
  if (!stack) return std::unexpected("The window tree could not be read");
  // A window cut to what it paints covers nothing outside its shape.
  std::vector<Rect> parts = leftOutParts(*stack, area);
  if (before.stack_) parts.insert(parts.end(), before.stack_->parts.begin(), before.stack_->parts.end());
  LeftOutWindows found;
  if (!parts.empty()) found.stack_ = std::make_shared<const Stack>(Stack{std::move(*stack), std::move(parts)});
  return found;
}

std::vector<Rect> LeftOutWindows::parts() const { return stack_ ? stack_->parts : std::vector<Rect>{}; }

void LeftOutWindows::paintBeneath(const Rect& area, RgbaImage& image) const {
  XConnection* x = XConnection::shared();
  if (!stack_ || x == nullptr) return;
  for (const Rect& part : stack_->parts) rebuild(*x, area, part, stack_->windows, image);
}

namespace {

std::expected<RgbaImage, std::string> grab(const Rect& area, bool leaveOut, std::span<const std::uint32_t> alsoLeaveOut) {
  XConnection* x = XConnection::shared();
  if (x == nullptr) return std::unexpected("No X display");
  const Rect r = intersect(area, {0, 0, x->screen()->width_in_pixels, x->screen()->height_in_pixels});
  if (r.empty()) return std::unexpected("The area is outside the screen");
  waitForWarmUp();
  // The grab of the root replaces every pixel.
  RgbaImage image = imageToFill(r.width, r.height);
  // Looked at before the grab too: a window hidden or moved between the grab
  // and the look after it is still in the picture where the grab saw it.
  std::expected<LeftOutWindows, std::string> before;
  if (leaveOut) before = LeftOutWindows::find(r, alsoLeaveOut);
  if (!before) return std::unexpected(before.error());
  if (!grabRoot(*x, r, image)) return std::unexpected("The screen could not be read");
  if (leaveOut) {
    const auto leftOut = LeftOutWindows::find(r, alsoLeaveOut, *before);
    if (!leftOut) return std::unexpected(leftOut.error());
    leftOut->paintBeneath(r, image);
  }
  return image;
}

}  // namespace

std::expected<RgbaImage, std::string> grabScreen(const Rect& area, ExcludedWindows excluded) {
  return grab(area, excluded == ExcludedWindows::leaveOut, {});
}

void keepPixelsForGrabs(std::vector<std::uint8_t>&& pixels) {
  if (pixels.capacity() == 0) return;
  SparePixels& spare = sparePixels();
  std::lock_guard lock(spare.mutex);
  if (spare.buffers.size() < SparePixels::kKept) {
    spare.buffers.push_back(std::move(pixels));
    return;
  }
  // Full: the largest are the ones worth keeping.
  const auto smallest = std::ranges::min_element(spare.buffers, {}, [](const auto& b) { return b.capacity(); });
  if (smallest->capacity() < pixels.capacity()) *smallest = std::move(pixels);
}

std::vector<std::uint8_t> takeKeptPixels(std::size_t size) { return takeSparePixels(size, size * 2); }

std::unique_ptr<ShmSegment> borrowKeptSegment(std::size_t size) {
  KeptSegment& kept = keptSegment();
  std::unique_lock lock(kept.mutex, std::try_to_lock);
  if (!lock.owns_lock() || !kept.segment || !kept.segment->ready() || kept.segment->size() < size) return nullptr;
  return std::move(kept.segment);
}

void returnKeptSegment(std::unique_ptr<ShmSegment> segment) {
  if (!segment || !segment->ready()) return;
  KeptSegment& kept = keptSegment();
  std::lock_guard lock(kept.mutex);
  // A grab meanwhile may have made a new one: the larger stays.
  if (!kept.segment || kept.segment->size() < segment->size()) kept.segment = std::move(segment);
}

std::jthread startGrabWarmUp() {
  WarmUp& warm = warmUp();
  {
    std::lock_guard lock(warm.mutex);
    warm.running = true;
  }
  return std::jthread([&warm] {
    // Over on every way out, so that no grab waits for it in vain.
    struct Over {
      WarmUp& warm;
      ~Over() {
        {
          std::lock_guard lock(warm.mutex);
          warm.running = false;
        }
        warm.over.notify_all();
      }
    } over{warm};
    XConnection* x = XConnection::shared();
    if (x == nullptr) return;
    const Rect whole{0, 0, x->screen()->width_in_pixels, x->screen()->height_in_pixels};
    RgbaImage image = imageToFill(whole.width, whole.height);
    (void)grabRoot(*x, whole, image);
    keepPixelsForGrabs(std::move(image.pixels));
    // A compositing manager's own fill is read where it shows, which windows
    // of ours (a recording's full-screen overlays) may later cover: read now.
    if (compositorRunning()) (void)rootBackgroundPicture({0, 0, 1, 1});
  });
}

void releaseKeptGrabMemory() {
  std::vector<std::vector<std::uint8_t>> buffers;
  std::unique_ptr<ShmSegment> segment;
  {
    SparePixels& spare = sparePixels();
    std::lock_guard lock(spare.mutex);
    buffers = std::exchange(spare.buffers, {});
  }
  {
    KeptSegment& kept = keptSegment();
    std::lock_guard lock(kept.mutex);
    segment = std::move(kept.segment);
  }
  // Freed here, outside the locks: a grab meanwhile need not wait for it.
}

std::size_t largestKeptPixelBuffer() {
  SparePixels& spare = sparePixels();
  std::lock_guard lock(spare.mutex);
  std::size_t largest = 0;
  for (const auto& buffer : spare.buffers) largest = std::max(largest, buffer.capacity());
  return largest;
}

std::expected<RgbaImage, std::string> grabScreen(const Rect& area, std::span<const std::uint32_t> alsoLeaveOut) {
  return grab(area, true, alsoLeaveOut);
}

std::expected<RgbaImage, std::string> composeWindows(const Rect& area, std::span<const std::uint32_t> windows) {
  XConnection* x = XConnection::shared();
  if (x == nullptr) return std::unexpected("No X display");
  if (area.empty()) return std::unexpected("The area is empty");
  auto stack = topLevels(*x);
  if (!stack) return std::unexpected("The window tree could not be read");
  std::unordered_set<xcb_window_t> wanted;
  for (std::uint32_t id : windows) {
    if (const xcb_window_t top = topLevelOf(*x, id); top != XCB_NONE) wanted.insert(top);
  }
  for (TopLevel& t : *stack) t.excluded = t.excluded || !wanted.contains(t.window);
  RgbaImage image(area.width, area.height);  // transparent
  const Rect onRoot = intersect(area, {0, 0, x->screen()->width_in_pixels, x->screen()->height_in_pixels});
  // Painted like the part beneath a left-out window: background, then the wanted windows.
  if (!onRoot.empty()) rebuild(*x, area, onRoot, *stack, image);
  return image;
}

std::optional<std::vector<std::uint32_t>> onScreenWindowIds() {
  XConnection* x = XConnection::shared();
  if (x == nullptr) return std::nullopt;
  const auto stack = topLevels(*x);
  if (!stack) return std::nullopt;
  std::unordered_map<xcb_window_t, xcb_window_t> clientOf;
  const std::vector<xcb_window_t> clients = managedClients(*x);
  const std::vector<xcb_window_t> tops = topLevelsOf(*x, clients);
  for (std::size_t i = 0; i < clients.size(); ++i)
    if (tops[i] != XCB_NONE && tops[i] != clients[i]) clientOf[tops[i]] = clients[i];
  std::vector<std::uint32_t> ids;
  for (auto it = stack->rbegin(); it != stack->rend(); ++it) {
    if (!it->drawn) continue;
    const auto client = clientOf.find(it->window);
    ids.push_back(client == clientOf.end() ? it->window : client->second);
  }
  return ids;
}

std::optional<std::vector<std::uint32_t>> capturableWindows(std::span<const std::uint32_t> windows,
                                                            bool onScreenOnly) {
  XConnection* x = XConnection::shared();
  if (x == nullptr) return std::nullopt;
  XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(x->raw(), xcb_query_tree(x->raw(), x->root()), nullptr));
  if (!tree) return std::nullopt;
  std::vector<std::uint32_t> found;
  for (std::uint32_t id : windows) {
    if (topLevelOf(*x, id) == XCB_NONE) continue;
    if (onScreenOnly) {
      XcbReply<xcb_get_window_attributes_reply_t> attrs(
          xcb_get_window_attributes_reply(x->raw(), xcb_get_window_attributes(x->raw(), id), nullptr));
      if (!attrs || attrs->map_state != XCB_MAP_STATE_VIEWABLE) continue;
    }
    found.push_back(id);
  }
  return found;
}

std::optional<RgbaImage> grabWindow(std::uint32_t window) {
  XConnection* x = XConnection::shared();
  if (x == nullptr) return std::nullopt;
  xcb_connection_t* c = x->raw();
  const xcb_window_t top = topLevelOf(*x, window);
  if (top == XCB_NONE) return std::nullopt;
  XcbReply<xcb_get_window_attributes_reply_t> attrs(
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
  XcbReply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
  if (!attrs || !g || attrs->map_state != XCB_MAP_STATE_VIEWABLE || attrs->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT) {
    return std::nullopt;
  }
  RgbaImage image(g->width, g->height);
  const ServerImageFormat format = imageFormatFor(g->depth, x->visual(attrs->visual));
  if (x->hasComposite()) {
    // The top-level window's pixmap holds the client's content at the
    // client's place inside it, border included.
    XcbReply<xcb_get_geometry_reply_t> topGeometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, top), nullptr));
    XcbReply<xcb_translate_coordinates_reply_t> origin(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, top, 0, 0), nullptr));
    if (topGeometry && origin && topGeometry->depth == g->depth) {
      const int ox = topGeometry->border_width + (top == window ? 0 : origin->dst_x);
      const int oy = topGeometry->border_width + (top == window ? 0 : origin->dst_y);
      const auto fromPixmap = [&] {
        const xcb_pixmap_t pixmap = xcb_generate_id(c);
        XcbError error(xcb_request_check(c, xcb_composite_name_window_pixmap_checked(c, top, pixmap)));
        if (error) return false;  // not redirected
        const bool painted = paintDrawable(c, pixmap, ox, oy, g->width, g->height, format, image, 0, 0, Paint::replace);
        xcb_free_pixmap(c, pixmap);
        return painted;
      };
      if (fromPixmap()) return image;
      // No compositing manager keeps the contents: have the server keep them
      // from now on, then wait until the client has drawn its window anew
      // (the redirection exposes it whole); until then the pixmap holds what
      // the screen showed, other windows included.
      std::unique_ptr<DamageWatch> drawn = DamageWatch::watch(window);
      if (keepWindowContents()) {
        if (drawn) drawn->waitUntilRedrawn(Rect{0, 0, g->width, g->height}, kRedrawQuiet, kRedrawLimit);
        if (fromPixmap()) return image;
      }
    }
  }
  // Not redirected: the server holds no pixels of the window's covered
  // parts (reading the window gives black there, and fails outright for a
  // window partly off the screen), so take what the screen shows over the
  // window; parts off the screen stay transparent.
  XcbReply<xcb_translate_coordinates_reply_t> onRoot(
      xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, x->root(), 0, 0), nullptr));
  if (!onRoot) return std::nullopt;
  const Rect bounds{onRoot->dst_x, onRoot->dst_y, g->width, g->height};
  const Rect shown = intersect(bounds, {0, 0, x->screen()->width_in_pixels, x->screen()->height_in_pixels});
  if (shown.empty()) return std::nullopt;
  if (paintDrawable(c, x->root(), shown.x, shown.y, shown.width, shown.height,
                    imageFormatFor(x->screen()->root_depth, nullptr), image, shown.x - bounds.x, shown.y - bounds.y,
                    Paint::replace)) {
    return image;
  }
  return std::nullopt;
}

}  // namespace marvokel::platform
