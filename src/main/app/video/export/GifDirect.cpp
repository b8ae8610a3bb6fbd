#include "app/video/export/GifDirect.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "app/video/export/ExportSizing.h"
#include "app/video/export/GifWriter.h"
#include "app/video/export/PaletteQuantiser.h"
#include "common/files/FileIo.h"

namespace marvokel::video_export {

namespace {

// The frame's RGBA bytes as they are (premultiplied), every alpha at 255.
std::expected<std::vector<std::uint8_t>, std::string> opaque_rgba(const QImage& frame, std::uint32_t width,
                                                                  std::uint32_t height) {
  QImage rgba = frame.format() == QImage::Format_RGBA8888_Premultiplied || frame.format() == QImage::Format_RGBA8888
                    ? frame
                    : frame.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
  const std::size_t row = static_cast<std::size_t>(rgba.width()) * 4;
  const std::size_t expected = std::size_t{width} * height * 4;
  if (row * static_cast<std::size_t>(rgba.height()) != expected)
    return std::unexpected(fmt::format("frame is {} bytes, expected {}", row * rgba.height(), expected));
  std::vector<std::uint8_t> out(expected);
  for (int y = 0; y < rgba.height(); ++y) std::memcpy(out.data() + row * y, rgba.constScanLine(y), row);
  for (std::size_t i = 3; i < out.size(); i += 4) out[i] = 255;
  return out;
}

}  // namespace

std::expected<void, std::string> write_gif_directly(const DirectGifPlan& plan, const std::filesystem::path& output,
                                                    const FrameSource& frames, const ProgressCallback& progress,
                                                    const CancelCheck& cancel) {
  os::UniqueFd fd(::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!fd) return std::unexpected(fmt::format("could not create the file: {}", std::strerror(errno)));
  auto opened = open_gif_writer(std::move(fd), plan.width, plan.height);
  if (!opened) {
    files::remove_quietly(output);
    return std::unexpected(fmt::format("could not write a frame: {}", opened.error()));
  }
  auto& writer = *opened;
  auto fail = [&](std::string error) -> std::expected<void, std::string> {
    (void)writer->close();
    files::remove_quietly(output);
    return std::unexpected(std::move(error));
  };
  const std::uint32_t rate = std::max<std::uint32_t>(plan.frame_rate, 1);
  for (std::uint64_t i = 0; i < plan.frame_count; ++i) {
    if (cancel && cancel()) return fail("the export was cancelled");
    auto frame = frames(static_cast<double>(i) / rate);
    if (!frame) return fail(frame.error());
    auto pixels = opaque_rgba(*frame, plan.width, plan.height);
    if (!pixels) return fail(fmt::format("could not write a frame: {}", pixels.error()));
    const std::uint32_t delay = i + 1 == plan.frame_count && plan.duration > 0
                                    ? gif_delay_to_end(i, rate, plan.duration)
                                    : gif_frame_delay(i, rate);
    const IndexedImage image = quantise(*pixels, std::size_t{plan.width} * plan.height);
    if (auto written = writer->write_frame(image, delay); !written)
      return fail(fmt::format("could not write a frame: {}", written.error()));
    if (progress)
      progress(static_cast<float>(std::min(static_cast<double>(i + 1) / static_cast<double>(plan.frame_count), 1.0) * 0.95));
  }
  if (auto closed = writer->close(); !closed) {
    files::remove_quietly(output);
    return std::unexpected(fmt::format("could not write a frame: {}", closed.error()));
  }
  if (progress) progress(1.0f);
  return {};
}

}  // namespace marvokel::video_export
