#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string>

#include "app/video/export/PaletteQuantiser.h"
#include "common/os/UniqueFd.h"

// An animated GIF89a writer: a palette per frame, delays in hundredths of a
// second, repeating forever.
namespace marvokel::video_export {

inline constexpr std::uint32_t kGifMaxSide = 65535;

class GifWriter {
 public:
  virtual ~GifWriter() = default;
  // `image`: the screen's width x height pixels, already reduced to its palette
  // (quantise()).
  virtual std::expected<void, std::string> write_frame(const IndexedImage& image,
                                                       std::uint32_t delay_centiseconds) = 0;
  // Appends the trailer and closes the file.
  virtual std::expected<void, std::string> close() = 0;
};

// Takes over `fd`. Fails for a screen beyond the format's 65535 limit.
std::expected<std::unique_ptr<GifWriter>, std::string> open_gif_writer(os::UniqueFd fd, std::uint32_t width,
                                                                       std::uint32_t height);

}  // namespace marvokel::video_export
