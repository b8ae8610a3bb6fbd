#include "common/image/PngWriter.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace marvokel::image {

namespace {

// Rows per band below which more threads do not pay.
constexpr int kMinBandRows = 48;
// Filtered bytes handed to deflate at once: small enough to stay in cache
// between filtering and compressing.
constexpr std::size_t kChunkBytes = 96 * 1024;

void putU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(std::uint8_t(v >> 24));
  out.push_back(std::uint8_t(v >> 16));
  out.push_back(std::uint8_t(v >> 8));
  out.push_back(std::uint8_t(v));
}

struct Bytes {
  const std::uint8_t* data;
  std::size_t length;
};

// One chunk whose data is the parts one after another.
void putChunk(std::vector<std::uint8_t>& out, const char type[4], std::span<const Bytes> parts) {
  std::size_t length = 0;
  for (const Bytes& part : parts) length += part.length;
  putU32(out, std::uint32_t(length));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  for (const Bytes& part : parts) {
    if (part.length > 0) out.insert(out.end(), part.data, part.data + part.length);
  }
  putU32(out, std::uint32_t(crc32(0, out.data() + start, uInt(out.size() - start))));
}

void putChunk(std::vector<std::uint8_t>& out, const char type[4], const std::uint8_t* data, std::size_t length) {
  const Bytes whole{data, length};
  putChunk(out, type, std::span(&whole, 1));
}

// |int8(b)| summed over the bytes of `diff` whose place in the pixel is
// counted (the alpha byte is left out of opaque rows).
std::uint64_t magnitudeOf(std::uint8_t diff) { return std::uint64_t(std::min<int>(diff, 256 - diff)); }

// Sums of the Up and Sub residues of one RGBA row (the above row of the
// first row is zero). Only the choice between them is made from these.
void residueSums(const std::uint8_t* row, const std::uint8_t* above, std::size_t pixels, bool opaque,
                 std::uint64_t& upSum, std::uint64_t& subSum) {
  const std::size_t bytes = pixels * 4;
  std::uint64_t up = 0, sub = 0;
  std::size_t i = 0;
  // Sub of the first pixel reads zero to its left.
  for (; i < 4 && i < bytes; ++i) {
    if (opaque && i % 4 == 3) continue;
    up += magnitudeOf(std::uint8_t(row[i] - above[i]));
    sub += magnitudeOf(row[i]);
  }
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i keep = opaque ? _mm_set1_epi32(0x00FFFFFF) : _mm_set1_epi32(-1);
  __m128i upAcc = zero, subAcc = zero;
  const auto magnitude = [&](__m128i d) { return _mm_and_si128(_mm_min_epu8(d, _mm_sub_epi8(zero, d)), keep); };
  for (; i + 16 <= bytes; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(above + i));
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i - 4));
    upAcc = _mm_add_epi64(upAcc, _mm_sad_epu8(magnitude(_mm_sub_epi8(x, b)), zero));
    subAcc = _mm_add_epi64(subAcc, _mm_sad_epu8(magnitude(_mm_sub_epi8(x, a)), zero));
  }
  alignas(16) std::uint64_t lanes[2];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), upAcc);
  up += lanes[0] + lanes[1];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), subAcc);
  sub += lanes[0] + lanes[1];
#endif
  for (; i < bytes; ++i) {
    if (opaque && i % 4 == 3) continue;
    up += magnitudeOf(std::uint8_t(row[i] - above[i]));
    sub += magnitudeOf(std::uint8_t(row[i] - row[i - 4]));
  }
  upSum = up;
  subSum = sub;
}

// row - reference, byte by byte, into `out` (RGBA).
void subtractRow(const std::uint8_t* row, const std::uint8_t* reference, std::size_t bytes, std::uint8_t* out) {
  std::size_t i = 0;
#if defined(__SSE2__)
  for (; i + 16 <= bytes; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
    const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(reference + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_sub_epi8(x, r));
  }
#endif
  for (; i < bytes; ++i) out[i] = std::uint8_t(row[i] - reference[i]);
}

int paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// Of Sub, Up, Average and Paeth (PNG filter types 1 to 4), the one whose
// residues of the counted bytes have the smallest sum of |int8|; written to
// `target` (RGBA), its type returned. `candidates` holds four RGBA rows.
std::uint8_t filterAdaptive(const std::uint8_t* row, const std::uint8_t* above, std::size_t pixels, bool opaque,
                            std::uint8_t* candidates, std::uint8_t* target) {
  const std::size_t bytes = pixels * 4;
  std::uint64_t sums[4] = {0, 0, 0, 0};
  for (std::size_t i = 0; i < bytes; ++i) {
    const int x = row[i];
    const int a = i >= 4 ? row[i - 4] : 0;
    const int b = above[i];
    const int c = i >= 4 ? above[i - 4] : 0;
    const std::uint8_t residues[4] = {std::uint8_t(x - a), std::uint8_t(x - b), std::uint8_t(x - (a + b) / 2),
                                      std::uint8_t(x - paeth(a, b, c))};
    const bool counted = !(opaque && i % 4 == 3);
    for (int f = 0; f < 4; ++f) {
      candidates[std::size_t(f) * bytes + i] = residues[f];
      if (counted) sums[f] += magnitudeOf(residues[f]);
    }
  }
  int best = 0;
  for (int f = 1; f < 4; ++f) {
    if (sums[f] < sums[best]) best = f;
  }
  std::memcpy(target, candidates + std::size_t(best) * bytes, bytes);
  return std::uint8_t(best + 1);
}

// One row filtered into `out` (filter byte first): Up or Sub, whichever
// leaves the smaller residues. On screen pictures these two come within a
// few percent of the best of all five filters' output at a small part of
// the cost of trying Paeth, and they vectorise. `zeros` is a row of zero
// bytes (the row above the first, and the left of the first pixel).
// With adaptive filters, the choice of filterAdaptive instead.
void filterRow(const std::uint8_t* row, const std::uint8_t* above, std::size_t pixels, bool opaque,
               PngFilters filters, const std::uint8_t* zeros, std::uint8_t* scratch, std::uint8_t* candidates,
               std::uint8_t* out) {
  std::uint8_t* target = opaque ? scratch : out + 1;
  if (filters == PngFilters::adaptive) {
    out[0] = filterAdaptive(row, above, pixels, opaque, candidates, target);
  } else {
    std::uint64_t up = 0, sub = 0;
    residueSums(row, above, pixels, opaque, up, sub);
    const bool useUp = up <= sub;
    out[0] = useUp ? 2 : 1;
    if (useUp) {
      subtractRow(row, above, pixels * 4, target);
    } else {
      subtractRow(row, zeros, 4, target);
      subtractRow(row + 4, row, (pixels - 1) * 4, target + 4);
    }
  }
  if (!opaque) return;
  // RGBA residues packed to RGB: each pixel's four bytes stored three bytes
  // apart, the next pixel's store overwriting the alpha; the last pixel
  // stores three. (Every filter reads the same channel of the pixel to the
  // left, above and above-left, so RGB residues are the RGBA ones.)
  std::uint8_t* packed = out + 1;
  std::size_t x = 0;
  for (; x + 1 < pixels; ++x) std::memcpy(packed + x * 3, scratch + x * 4, 4);
  std::memcpy(packed + x * 3, scratch + x * 4, 3);
}

struct Band {
  int y0 = 0, y1 = 0;
  std::unique_ptr<std::uint8_t[]> deflated;
  std::size_t deflatedLength = 0;
  uLong adler = 1;
  std::size_t rawLength = 0;
  bool ok = false;
};

// Filters and deflates rows [y0, y1) as raw deflate data ending on a byte
// boundary (a sync flush), or ending the stream for the last band. Rows go
// through deflate a few at a time, while they are still in cache.
void encodeBand(const PngPixels& p, int level, PngFilters filters, bool last, Band& band) {
  const std::size_t pixels = std::size_t(p.width);
  const std::size_t rowBytes = pixels * (p.opaque ? 3 : 4) + 1;
  const std::size_t rows = std::size_t(band.y1 - band.y0);
  const std::size_t chunkRows = std::clamp<std::size_t>(kChunkBytes / rowBytes, 1, rows);
  const std::vector<std::uint8_t> zeros(pixels * 4, 0);
  std::vector<std::uint8_t> scratch(pixels * 4);
  std::vector<std::uint8_t> candidates(filters == PngFilters::adaptive ? 4 * pixels * 4 : 0);
  const auto chunk = std::make_unique_for_overwrite<std::uint8_t[]>(chunkRows * rowBytes);
  band.rawLength = rowBytes * rows;

  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return;
  const std::size_t capacity = deflateBound(&z, uLong(band.rawLength)) + 16;
  band.deflated = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
  z.next_out = band.deflated.get();
  z.avail_out = uInt(capacity);
  int status = Z_OK;
  for (std::size_t y = std::size_t(band.y0); y < std::size_t(band.y1) && status == Z_OK;) {
    const std::size_t count = std::min(chunkRows, std::size_t(band.y1) - y);
    for (std::size_t i = 0; i < count; ++i, ++y) {
      const std::uint8_t* row = p.data + y * p.stride;
      const std::uint8_t* above = y > 0 ? row - p.stride : zeros.data();
      filterRow(row, above, pixels, p.opaque, filters, zeros.data(), scratch.data(), candidates.data(),
                chunk.get() + i * rowBytes);
    }
    const std::size_t length = count * rowBytes;
    band.adler = adler32(band.adler, chunk.get(), uInt(length));
    z.next_in = chunk.get();
    z.avail_in = uInt(length);
    const bool end = y == std::size_t(band.y1);
    status = deflate(&z, !end ? Z_NO_FLUSH : last ? Z_FINISH : Z_SYNC_FLUSH);
    if (status == Z_OK && z.avail_in != 0) status = Z_BUF_ERROR;  // the bound was too small
    if (end) band.ok = last ? status == Z_STREAM_END : status == Z_OK;
  }
  band.deflatedLength = z.total_out;
  deflateEnd(&z);
}

}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> encodePng(const PngPixels& p, const PngOptions& options) {
  if (p.data == nullptr || p.width <= 0 || p.height <= 0) return std::unexpected("The picture is empty");
  if (p.stride < std::size_t(p.width) * 4) return std::unexpected("The picture's rows are too short");
  const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
  const int bands = std::clamp(p.height / kMinBandRows, 1, cores);
  std::vector<Band> parts(bands);
  for (int i = 0; i < bands; ++i) {
    parts[i].y0 = int(std::int64_t(p.height) * i / bands);
    parts[i].y1 = int(std::int64_t(p.height) * (i + 1) / bands);
  }
  const int level = std::clamp(options.level, 0, 9);
  {
    std::vector<std::jthread> workers;
    for (int i = 1; i < bands; ++i) {
      workers.emplace_back([&, i] { encodeBand(p, level, options.filters, i == bands - 1, parts[i]); });
    }
    encodeBand(p, level, options.filters, bands == 1, parts[0]);
  }
  uLong adler = 1;
  std::size_t deflated = 0;
  for (const Band& b : parts) {
    if (!b.ok) return std::unexpected("The picture could not be compressed");
    adler = adler32_combine(adler, b.adler, z_off_t(b.rawLength));
    deflated += b.deflatedLength;
  }

  std::vector<std::uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  out.reserve(deflated + 64);
  std::vector<std::uint8_t> header;
  putU32(header, std::uint32_t(p.width));
  putU32(header, std::uint32_t(p.height));
  header.insert(header.end(), {8, std::uint8_t(p.opaque ? 2 : 6), 0, 0, 0});
  putChunk(out, "IHDR", header.data(), header.size());
  if (options.srgbChunk) {
    const std::uint8_t intent = 1;  // relative colorimetric
    putChunk(out, "sRGB", &intent, 1);
  }
  // The zlib stream in one chunk: its header, the bands' deflate data, the
  // combined checksum.
  const std::uint8_t zlibHeader[2] = {0x78, 0x01};
  std::vector<std::uint8_t> trailer;
  putU32(trailer, std::uint32_t(adler));
  std::vector<Bytes> stream{{zlibHeader, 2}};
  for (const Band& b : parts) stream.push_back({b.deflated.get(), b.deflatedLength});
  stream.push_back({trailer.data(), trailer.size()});
  putChunk(out, "IDAT", stream);
  putChunk(out, "IEND", nullptr, 0);
  return out;
}

}  // namespace marvokel::image
