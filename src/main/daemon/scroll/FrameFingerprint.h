#pragma once

#include <cstdint>
#include <optional>

#include <QImage>

namespace marvokel::daemon::scroll {

// A frame's fingerprint: the frame scaled to fill 100 x 50 pixels, every
// fourth pixel's RGB folded in with h = h * 31 + RGB (wrapping 64-bit). 0 when
// the thumbnail cannot be made. Any thread.
std::int64_t frameFingerprint(const QImage& frame);

// Whether `frame` shows nothing new after `previous`: equal fingerprints and,
// unless it is the very same image, the same size and the same bytes.
bool isDuplicateFrame(const std::optional<QImage>& previous, std::optional<std::int64_t> previousHash,
                      const QImage& frame, std::int64_t hash);

}  // namespace marvokel::daemon::scroll
