#include <gif_lib.h>

#include <fmt/format.h>

#include "app/video/export/GifWriter.h"
#include "app/video/export/PaletteQuantiser.h"

namespace marvokel::video_export {

namespace {

std::string gif_error(int code) {
  const char* text = GifErrorString(code);
  return text ? text : fmt::format("GIF error {}", code);
}

class GiflibWriter final : public GifWriter {
 public:
  GiflibWriter(GifFileType* gif, std::uint32_t width, std::uint32_t height)
      : gif_(gif), width_(width), height_(height) {}
  ~GiflibWriter() override { (void)close(); }

  std::expected<void, std::string> write_frame(const IndexedImage& image,
                                               std::uint32_t delay_centiseconds) override {
    if (!gif_) return std::unexpected(std::string("the GIF is closed"));
    const std::size_t pixels = std::size_t{width_} * height_;
    if (image.indices.size() < pixels)
      return std::unexpected(fmt::format("frame has {} pixels, expected {}", image.indices.size(), pixels));
    if (image.palette.empty()) return std::unexpected(std::string("frame has no colours"));

    int bits = 1;
    while ((std::size_t{1} << bits) < image.palette.size()) ++bits;
    ColorMapObject* map = GifMakeMapObject(1 << bits, nullptr);
    if (!map) return std::unexpected(std::string("out of memory"));
    for (int i = 0; i < map->ColorCount; ++i) {
      const auto& c = static_cast<std::size_t>(i) < image.palette.size() ? image.palette[i] : image.palette[0];
      map->Colors[i] = GifColorType{c[0], c[1], c[2]};
    }

    GraphicsControlBlock gcb{};
    gcb.DisposalMode = DISPOSE_DO_NOT;
    gcb.UserInputFlag = false;
    gcb.DelayTime = static_cast<int>(std::min<std::uint32_t>(delay_centiseconds, kGifMaxSide));
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    EGifGCBToExtension(&gcb, extension);

    int ok = EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, sizeof extension, extension);
    if (ok == GIF_OK) ok = EGifPutImageDesc(gif_, 0, 0, static_cast<int>(width_), static_cast<int>(height_), false, map);
    // giflib only reads the line, though its signature does not say so.
    auto* indices = const_cast<GifPixelType*>(image.indices.data());
    for (std::uint32_t y = 0; ok == GIF_OK && y < height_; ++y)
      ok = EGifPutLine(gif_, indices + std::size_t{y} * width_, static_cast<int>(width_));
    GifFreeMapObject(map);
    if (ok != GIF_OK) return std::unexpected(gif_error(gif_->Error));
    return {};
  }

  std::expected<void, std::string> close() override {
    if (!gif_) return {};
    int error = 0;
    const int ok = EGifCloseFile(gif_, &error);
    gif_ = nullptr;
    if (ok != GIF_OK) return std::unexpected(gif_error(error));
    return {};
  }

 private:
  GifFileType* gif_;
  std::uint32_t width_, height_;
};

// The NETSCAPE2.0 application block: loop count 0, forever.
int put_loop_forever(GifFileType* gif) {
  static const GifByteType kApplication[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
  static const GifByteType kLoop[] = {1, 0, 0};
  int ok = EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE);
  if (ok == GIF_OK) ok = EGifPutExtensionBlock(gif, sizeof kApplication, kApplication);
  if (ok == GIF_OK) ok = EGifPutExtensionBlock(gif, sizeof kLoop, kLoop);
  if (ok == GIF_OK) ok = EGifPutExtensionTrailer(gif);
  return ok;
}

}  // namespace

std::expected<std::unique_ptr<GifWriter>, std::string> open_gif_writer(os::UniqueFd fd, std::uint32_t width,
                                                                       std::uint32_t height) {
  if (width == 0 || height == 0 || width > kGifMaxSide || height > kGifMaxSide)
    return std::unexpected(fmt::format("a GIF cannot be {}x{} pixels", width, height));
  int error = 0;
  GifFileType* gif = EGifOpenFileHandle(fd.get(), &error);
  if (!gif) return std::unexpected(gif_error(error));
  (void)fd.release();  // giflib closes it with the file
  EGifSetGifVersion(gif, true);
  auto writer = std::make_unique<GiflibWriter>(gif, width, height);
  int ok = EGifPutScreenDesc(gif, static_cast<int>(width), static_cast<int>(height), 8, 0, nullptr);
  if (ok == GIF_OK) ok = put_loop_forever(gif);
  if (ok != GIF_OK) return std::unexpected(gif_error(gif->Error));
  return writer;
}

}  // namespace marvokel::video_export
