#pragma once

// Photos as phone cameras store them: the sensor's picture with an EXIF
// orientation that tells a viewer how to turn it upright.
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QTransform>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <vector>

namespace marvokel::test {

// An EXIF block as cameras write one, right after SOI: the make, then the
// orientation, in either byte order.
inline std::vector<std::uint8_t> with_exif_orientation(const std::vector<std::uint8_t>& jpeg, int orientation,
                                                       bool little_endian) {
  using Bytes = std::vector<std::uint8_t>;
  Bytes tiff = little_endian ? Bytes{'I', 'I', 42, 0, 8, 0, 0, 0} : Bytes{'M', 'M', 0, 42, 0, 0, 0, 8};
  const auto u16 = [&](int v) {
    if (little_endian) tiff.insert(tiff.end(), {std::uint8_t(v), std::uint8_t(v >> 8)});
    else tiff.insert(tiff.end(), {std::uint8_t(v >> 8), std::uint8_t(v)});
  };
  const auto u32 = [&](std::uint32_t v) {
    if (little_endian) { u16(int(v & 0xffff)); u16(int(v >> 16)); }
    else { u16(int(v >> 16)); u16(int(v & 0xffff)); }
  };
  u16(2);                          // entries
  u16(0x010f); u16(2); u32(6); u32(8 + 2 + 24 + 4);  // Make, ASCII, at the end
  u16(0x0112); u16(3); u32(1); u16(orientation); u16(0);
  u32(0);                          // no further directory
  for (char c : std::string_view("Phone", 6)) tiff.push_back(std::uint8_t(c));
  Bytes app1 = {0xff, 0xe1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
  app1.insert(app1.end(), tiff.begin(), tiff.end());
  app1[2] = std::uint8_t((app1.size() - 2) >> 8);
  app1[3] = std::uint8_t(app1.size() - 2);
  Bytes out(jpeg.begin(), jpeg.begin() + 2);
  out.insert(out.end(), app1.begin(), app1.end());
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

// How a camera stores an upright picture for each orientation: the inverse
// of what the tag asks a viewer to do.
inline QImage stored_for(const QImage& upright, int orientation) {
  const QImage transposed = upright.transformed(QTransform().rotate(90)).mirrored(true, false);
  switch (orientation) {
    case 2: return upright.mirrored(true, false);
    case 3: return upright.mirrored(true, true);
    case 4: return upright.mirrored(false, true);
    case 5: return transposed;
    case 6: return upright.transformed(QTransform().rotate(-90));
    case 7: return transposed.mirrored(true, true);
    case 8: return upright.transformed(QTransform().rotate(90));
    default: return upright;
  }
}

// Writes `upright` to `file` as a camera stores it with `orientation`
// (a JPEG of quality 95); false when it could not be encoded or written.
inline bool write_camera_photo(const std::filesystem::path& file, const QImage& upright, int orientation,
                               bool little_endian = false) {
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  if (!stored_for(upright, orientation).save(&buffer, "JPEG", 95)) return false;
  const auto bytes = with_exif_orientation(std::vector<std::uint8_t>(jpeg.begin(), jpeg.end()), orientation,
                                           little_endian);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out.flush());
}

// The mean difference per channel of two same-sized pictures.
inline double mean_difference(const QImage& a, const QImage& b) {
  double sum = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
      sum += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue());
    }
  return sum / (3.0 * a.width() * a.height());
}

}  // namespace marvokel::test
