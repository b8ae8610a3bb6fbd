#include "platform/ScreenAreaGrabber.h"

#include <memory>
#include <utility>

#include "platform/PixelFormat.h"
#include "platform/ShmSegment.h"
#include "platform/XConnection.h"

namespace marvokel::platform {

struct ScreenAreaGrabber::Segments {
  std::vector<std::unique_ptr<ShmSegment>> slots;
  // The first slot is the screen grabs' kept segment, lent for the grabber's
  // life: a full-screen recording would otherwise hold a copy of it.
  bool borrowedFirst = false;

  ~Segments() {
    if (borrowedFirst && !slots.empty()) returnKeptSegment(std::move(slots.front()));
  }
};

ScreenAreaGrabber::ScreenAreaGrabber(const Rect& area, std::unique_ptr<Segments> segments)
    : area_(area), slots_(static_cast<int>(segments->slots.size())), segments_(std::move(segments)) {}

ScreenAreaGrabber::~ScreenAreaGrabber() = default;

std::unique_ptr<ScreenAreaGrabber> ScreenAreaGrabber::open(const Rect& area, int slots) {
  XConnection* x = XConnection::shared();
  if (x == nullptr || !x->hasShm() || area.empty() || slots < 1) return nullptr;
  const Rect root{0, 0, x->screen()->width_in_pixels, x->screen()->height_in_pixels};
  if (intersect(area, root) != area) return nullptr;
  const ServerImageFormat format = imageFormatFor(x->screen()->root_depth, nullptr);
  const bool bgrx = format.bitsPerPixel == 32 && format.lsbFirst && format.redMask == 0xFF0000 &&
                    format.greenMask == 0xFF00 && format.blueMask == 0xFF &&
                    format.depth == 24;
  if (!bgrx) return nullptr;
  auto segments = std::make_unique<Segments>();
  const std::size_t size = static_cast<std::size_t>(area.width) * static_cast<std::size_t>(area.height) * 4;
  if (auto kept = borrowKeptSegment(size)) {
    segments->slots.push_back(std::move(kept));
    segments->borrowedFirst = true;
  }
  while (static_cast<int>(segments->slots.size()) < slots) {
    auto segment = std::make_unique<ShmSegment>(*x, size);
    if (!segment->ready()) return nullptr;
    segments->slots.push_back(std::move(segment));
  }
  std::unique_ptr<ScreenAreaGrabber> grabber(new ScreenAreaGrabber(area, std::move(segments)));
  // The first grab into a fresh segment is many times slower (its pages are
  // faulted in, and faults are dear on busy virtual machines): done now,
  // before the grabs that count.
  for (int i = 0; i < slots; ++i) grabber->grab(i, {});
  return grabber;
}

const std::uint8_t* ScreenAreaGrabber::pixels(int slot) const { return segments_->slots.at(slot)->data(); }

std::optional<std::vector<ScreenAreaGrabber::Part>> ScreenAreaGrabber::grab(int slot, std::span<const Rect> parts) {
  XConnection* x = XConnection::shared();
  if (x == nullptr || slot < 0 || slot >= slots_) return std::nullopt;
  const ShmSegment& segment = *segments_->slots[slot];
  const Rect whole{0, 0, area_.width, area_.height};
  std::vector<Part> placed;
  std::size_t offset = 0;
  for (const Rect& part : parts) {
    const Rect r = intersect(part, whole);
    if (r.empty()) continue;
    const std::size_t bytes = static_cast<std::size_t>(r.width) * static_cast<std::size_t>(r.height) * 4;
    if (offset + bytes > segment.size()) {
      // More than the area's worth of parts: the whole area is cheaper.
      placed.clear();
      break;
    }
    placed.push_back({r, offset});
    offset += bytes;
  }
  if (placed.empty()) placed.push_back({whole, 0});

  // Every request goes out before the first answer is awaited.
  std::vector<xcb_shm_get_image_cookie_t> cookies;
  cookies.reserve(placed.size());
  for (const Part& p : placed) {
    cookies.push_back(xcb_shm_get_image(x->raw(), x->root(), static_cast<std::int16_t>(area_.x + p.rect.x),
                                        static_cast<std::int16_t>(area_.y + p.rect.y),
                                        static_cast<std::uint16_t>(p.rect.width),
                                        static_cast<std::uint16_t>(p.rect.height), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP,
                                        segment.seg(), static_cast<std::uint32_t>(p.offset)));
  }
  bool ok = true;
  for (std::size_t i = 0; i < cookies.size(); ++i) {
    XcbReply<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(x->raw(), cookies[i], nullptr));
    const std::size_t expected = static_cast<std::size_t>(placed[i].rect.width) * placed[i].rect.height * 4;
    if (!reply || reply->size != expected) ok = false;
  }
  if (!ok) return std::nullopt;
  return placed;
}

}  // namespace marvokel::platform
