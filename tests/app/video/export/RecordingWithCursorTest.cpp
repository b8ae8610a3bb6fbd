#include "app/video/export/RecordingWithCursor.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/os/UniqueFd.h"
#include "common/os/WriteAll.h"

namespace marvokel::video_export {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct FramePipe {
  os::UniqueFd read_end, write_end;
  FramePipe() {
    int fds[2];
    EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    read_end.reset(fds[0]);
    write_end.reset(fds[1]);
  }
};

Bytes noise(std::size_t size, std::mt19937& random) {
  Bytes bytes(size);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

std::size_t frame_size(int width, int height) {
  return std::size_t(width) * height + 2 * std::size_t((width + 1) / 2) * ((height + 1) / 2);
}

// A premultiplied picture with every kind of pixel: clear, opaque and between.
QImage cursor_picture(int width, int height, std::mt19937& random) {
  QImage picture(width, height, QImage::Format_RGBA8888_Premultiplied);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = picture.scanLine(y);
    for (int x = 0; x < width; ++x) {
      const int kind = (x + y) % 4;
      const std::uint8_t alpha = kind == 0 ? 0 : kind == 1 ? 255 : static_cast<std::uint8_t>(random());
      for (int c = 0; c < 3; ++c) row[x * 4 + c] = alpha == 0 ? 0 : static_cast<std::uint8_t>(random() % (alpha + 1));
      row[x * 4 + 3] = alpha;
    }
  }
  return picture;
}

// The frame with the cursor blended into each whole plane.
Bytes blended_whole(Bytes frame, int width, int height, const std::optional<PlacedCursor>& cursor) {
  if (!cursor) return frame;
  const std::size_t luma = std::size_t(width) * height, chroma = std::size_t((width + 1) / 2) * ((height + 1) / 2);
  const std::span<std::uint8_t> all(frame);
  blend_into_plane(Plane::luma, all.first(luma), 0, width, height, cursor->picture, cursor->x, cursor->y);
  blend_into_plane(Plane::blue, all.subspan(luma, chroma), 0, width, height, cursor->picture, cursor->x, cursor->y);
  blend_into_plane(Plane::red, all.subspan(luma + chroma, chroma), 0, width, height, cursor->picture, cursor->x,
                   cursor->y);
  return frame;
}

// A frame passed on from the decoder's pipe to the encoder's reads only the
// cursor's rows and gives the encoder what blending into the whole frame
// gives, wherever the cursor is; the next frame starts where it should.
TEST(RecordingWithCursor, APassedFrameIsTheWholeFrameWithTheCursorBlendedIn) {
  const struct Case {
    const char* name;
    int width, height;
    int x, y, cursor_width, cursor_height;  // cursor_width 0: no cursor
  } cases[] = {
      {"inside", 64, 48, 10, 8, 12, 10},
      {"at the top-left corner", 64, 48, 0, 0, 20, 20},
      {"over the bottom and right edges", 64, 48, 50, 40, 20, 20},
      {"one row high at the bottom", 64, 48, 30, 46, 8, 1},
      {"over the whole frame", 64, 48, 0, 0, 64, 48},
      {"no cursor", 64, 48, 0, 0, 0, 0},
      {"a frame larger than a pipe holds", 640, 360, 100, 200, 40, 44},
      {"odd chroma rows", 66, 50, 4, 44, 9, 7},
  };
  std::mt19937 random(7);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<PlacedCursor> cursor;
    if (c.cursor_width > 0) cursor = PlacedCursor{cursor_picture(c.cursor_width, c.cursor_height, random), c.x, c.y};
    const Bytes first = noise(frame_size(c.width, c.height), random);
    const Bytes second = noise(first.size(), random);
    FramePipe decoder, encoder;
    std::thread writer([&] {
      EXPECT_TRUE(os::write_all(decoder.write_end.get(),
                                std::string_view(reinterpret_cast<const char*>(first.data()), first.size())));
      EXPECT_TRUE(os::write_all(decoder.write_end.get(),
                                std::string_view(reinterpret_cast<const char*>(second.data()), second.size())));
      decoder.write_end.reset();
    });
    Bytes received;
    std::thread reader([&] {
      std::uint8_t buffer[65536];
      for (ssize_t n; (n = ::read(encoder.read_end.get(), buffer, sizeof buffer)) > 0;)
        received.insert(received.end(), buffer, buffer + n);
    });
    Bytes rows;
    const auto passed = pass_frame_with_cursor(decoder.read_end.get(), encoder.write_end.get(), c.width, c.height,
                                               cursor, rows);
    const auto next = pass_frame_with_cursor(decoder.read_end.get(), encoder.write_end.get(), c.width, c.height,
                                             std::nullopt, rows);
    encoder.write_end.reset();
    writer.join();
    reader.join();
    ASSERT_TRUE(passed) << passed.error();
    ASSERT_TRUE(next) << next.error();

    Bytes want = blended_whole(first, c.width, c.height, cursor);
    if (cursor) {
      EXPECT_NE(want, first);  // the case shows a cursor
    }
    want.insert(want.end(), second.begin(), second.end());
    ASSERT_EQ(received.size(), want.size());
    EXPECT_TRUE(received == want);
    // Only the rows the cursor covers went through memory.
    EXPECT_LE(rows.capacity(), std::size_t(c.cursor_height) * c.width);
  }
}

// A decoder that stops within a frame, and an encoder that has gone, are
// errors (never SIGPIPE), whether the bytes were moved or read.
TEST(RecordingWithCursor, AShortFrameOrAGoneEncoderIsAnError) {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  ASSERT_EQ(::sigaction(SIGPIPE, &dfl, nullptr), 0);  // its default action would end the test program
  constexpr int kWidth = 64, kHeight = 48;
  std::mt19937 random(3);
  const struct Case {
    const char* name;
    std::optional<int> cursor_y;  // over the frame's first or last rows: those are read, not moved
    bool encoder_gone;
    const char* error;
  } cases[] = {
      {"short frame, moved", std::nullopt, false, "the recording could not be decoded"},
      {"short frame, cursor rows read", 40, false, "the recording could not be decoded"},
      {"encoder gone, moved", std::nullopt, true, "FFmpeg input failed: Broken pipe"},
      {"encoder gone, cursor rows written", 0, true, "FFmpeg input failed: Broken pipe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<PlacedCursor> cursor;
    if (c.cursor_y) cursor = PlacedCursor{cursor_picture(8, 8, random), 2, *c.cursor_y};
    FramePipe decoder, encoder;
    const Bytes frame = noise(frame_size(kWidth, kHeight), random);
    // A whole frame for the gone encoder; for the short one, all but its last row.
    const std::size_t sent = c.encoder_gone ? frame.size() : frame.size() - kWidth / 2;
    ASSERT_TRUE(os::write_all(decoder.write_end.get(),
                              std::string_view(reinterpret_cast<const char*>(frame.data()), sent)));
    decoder.write_end.reset();
    if (c.encoder_gone) encoder.read_end.reset();
    Bytes rows;
    const auto passed =
        pass_frame_with_cursor(decoder.read_end.get(), encoder.write_end.get(), kWidth, kHeight, cursor, rows);
    ASSERT_FALSE(passed);
    EXPECT_EQ(passed.error(), c.error);
  }
}

}  // namespace
}  // namespace marvokel::video_export
