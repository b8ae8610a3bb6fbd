// The hand-over between a screen stream's grabbing and converting threads,
// and the assembly of frames from grabbed parts.
#include "daemon/recording/FrameHandoff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "daemon/platform/ScreenFrameAssembly.h"

namespace marvokel::daemon {
namespace {

// One step of a table: what a side does, and what it is told.
struct Step {
  enum class Op { reserve, submit, cancel, next, release, close, reopen } op;
  int slot = -1;       // submit, cancel, release: which; reserve, next: the slot answered (-1: none)
  int job = 0;         // submit: the job; next: the job expected
  int queuedAfter = 0;
  bool accepted = true;  // submit: taken (else refused)
};

struct HandoffCase {
  std::string name;
  int slots;
  std::vector<Step> steps;
};

using Op = Step::Op;

class FrameHandoffTable : public ::testing::TestWithParam<HandoffCase> {};

TEST_P(FrameHandoffTable, AnswersEachStepAsTheTableSays) {
  const HandoffCase& c = GetParam();
  FrameHandoff<int> handoff(c.slots);
  for (std::size_t i = 0; i < c.steps.size(); ++i) {
    const Step& step = c.steps[i];
    SCOPED_TRACE("step " + std::to_string(i));
    switch (step.op) {
      case Op::reserve: {
        const auto slot = handoff.reserve();
        EXPECT_EQ(slot.value_or(-1), step.slot);
        break;
      }
      case Op::submit: EXPECT_EQ(handoff.submit(step.slot, step.job), step.accepted); break;
      case Op::cancel: handoff.cancel(step.slot); break;
      case Op::next: {
        const auto job = handoff.next();
        if (step.slot < 0) {
          EXPECT_FALSE(job.has_value());
        } else {
          ASSERT_TRUE(job.has_value());
          EXPECT_EQ(job->first, step.slot);
          EXPECT_EQ(job->second, step.job);
        }
        break;
      }
      case Op::release: handoff.release(step.slot); break;
      case Op::close: EXPECT_EQ(handoff.close(), step.job) << "jobs dropped"; break;
      case Op::reopen: handoff.reopen(); break;
    }
    EXPECT_EQ(handoff.queued(), step.queuedAfter);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FrameHandoffTable,
    ::testing::Values(
        // Grabs go out in order and come back in the order they were handed over.
        HandoffCase{"InOrder", 3,
                    {{Op::reserve, 0, 0, 0}, {Op::submit, 0, 10, 1}, {Op::reserve, 1, 0, 1}, {Op::submit, 1, 11, 2},
                     {Op::next, 0, 10, 1}, {Op::next, 1, 11, 0}}},
        // Every slot queued or being converted: the grab is told at once and skips.
        HandoffCase{"FullSkips", 2,
                    {{Op::reserve, 0, 0, 0}, {Op::submit, 0, 1, 1}, {Op::reserve, 1, 0, 1}, {Op::submit, 1, 2, 2},
                     {Op::reserve, -1, 0, 2}, {Op::next, 0, 1, 1}, {Op::reserve, -1, 0, 1},
                     // Only once the converter lets go of the pixels is the slot free again.
                     {Op::release, 0, 0, 1}, {Op::reserve, 0, 0, 1}}},
        // A slot reserved for a grab that failed (or found nothing drawn) is free again.
        HandoffCase{"CancelFrees", 1, {{Op::reserve, 0}, {Op::reserve, -1}, {Op::cancel, 0}, {Op::reserve, 0}}},
        // Closing drops what was not taken, frees its slots and ends the converter.
        HandoffCase{"CloseDrops", 2,
                    {{Op::reserve, 0, 0, 0}, {Op::submit, 0, 7, 1}, {Op::reserve, 1, 0, 1}, {Op::submit, 1, 8, 2},
                     {Op::close, -1, 2, 0}, {Op::next, -1}, {Op::reserve, -1}, {Op::reopen},
                     {Op::reserve, 0}, {Op::reserve, 1}}},
        // A grab handed over after the close is refused and its slot not lost.
        HandoffCase{"SubmitAfterClose", 1,
                    {{Op::reserve, 0}, {Op::close, -1, 0, 0}, {Op::submit, 0, 5, 0, false}, {Op::reopen},
                     {Op::reserve, 0}}}),
    [](const auto& info) { return info.param.name; });

TEST(FrameHandoff, AWaitingConverterWakesForAJobAndForTheClose) {
  FrameHandoff<int> handoff(2);
  std::vector<int> got;
  std::thread converter([&] {
    while (auto job = handoff.next()) {
      got.push_back(job->second);
      handoff.release(job->first);
    }
  });
  for (int i = 0; i < 5; ++i) {
    std::optional<int> slot;
    while (!(slot = handoff.reserve())) std::this_thread::yield();
    ASSERT_TRUE(handoff.submit(*slot, i));
  }
  while (handoff.queued() > 0) std::this_thread::yield();
  handoff.close();
  converter.join();
  EXPECT_EQ(got, (std::vector<int>{0, 1, 2, 3, 4}));
}

// A grab may wait a little for the converter to let go of a slot: it gets
// the slot as soon as that happens, is told none once its deadline passes,
// and a close ends its wait.
TEST(FrameHandoff, AGrabWaitingForASlotGetsItWhenFreedAndNoneAfterItsDeadlineOrTheClose) {
  using std::chrono::steady_clock;
  using namespace std::chrono_literals;
  FrameHandoff<int> handoff(1);
  ASSERT_EQ(handoff.reserve().value_or(-1), 0);
  ASSERT_TRUE(handoff.submit(0, 1));

  std::thread converter([&] {
    const auto job = handoff.next();
    if (job) handoff.release(job->first);
  });
  const auto asked = steady_clock::now();
  EXPECT_EQ(handoff.reserve(asked + 30s).value_or(-1), 0);
  EXPECT_LT(steady_clock::now() - asked, 20s) << "the wait outlasted the release";
  converter.join();

  const auto deadline = steady_clock::now() + 50ms;
  EXPECT_FALSE(handoff.reserve(deadline).has_value());
  EXPECT_GE(steady_clock::now(), deadline);

  // A close from the other side, before the wait starts or while it lasts, ends it.
  std::thread closer([&] { handoff.close(); });
  const auto waited = steady_clock::now();
  EXPECT_FALSE(handoff.reserve(waited + 30s).has_value());
  EXPECT_LT(steady_clock::now() - waited, 20s) << "the close did not end the wait";
  closer.join();
}

// B, G, R, X pixels of a w x h part, each pixel's blue its column and green its row.
std::vector<std::uint8_t> partPixels(int w, int h, std::uint8_t red) {
  std::vector<std::uint8_t> p(std::size_t(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::uint8_t* q = &p[(std::size_t(y) * w + x) * 4];
      q[0] = static_cast<std::uint8_t>(x), q[1] = static_cast<std::uint8_t>(y), q[2] = red, q[3] = 0;
    }
  }
  return p;
}

std::uint32_t bgraAt(const media::PixelBuffer& frame, int x, int y) {
  const std::uint8_t* p = frame.row(y) + x * 4;
  return std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
}

TEST(ScreenFrameAssembly, KeepsThePictureAndTakesInOnlyTheGrabbedParts) {
  ScreenFrameAssembly assembly(13, 7);  // odd width: the tail after the four-pixel steps
  const auto whole = partPixels(13, 7, 50);
  const ScreenFrameAssembly::Part all{{0, 0, 13, 7}, whole.data()};
  assembly.take(std::span(&all, 1));
  // A later grab of two small parts: the rest keeps the earlier picture.
  const auto a = partPixels(3, 2, 200);
  const auto b = partPixels(2, 2, 99);
  const std::vector<ScreenFrameAssembly::Part> parts{{{4, 1, 3, 2}, a.data()}, {{11, 5, 2, 2}, b.data()}};
  assembly.take(parts);

  auto frame = media::PixelBuffer::black(13, 7);
  EXPECT_EQ(assembly.fit(frame, FrameFit::fill), (RectD{0, 0, 13, 7}));
  for (int y = 0; y < 7; ++y) {
    for (int x = 0; x < 13; ++x) {
      std::uint32_t expected = 0xFF000000u | 50u << 16 | std::uint32_t(y) << 8 | std::uint32_t(x);
      if (x >= 4 && x < 7 && y >= 1 && y < 3) expected = 0xFF000000u | 200u << 16 | std::uint32_t(y - 1) << 8 | (x - 4);
      if (x >= 11 && y >= 5) expected = 0xFF000000u | 99u << 16 | std::uint32_t(y - 5) << 8 | (x - 11);
      ASSERT_EQ(bgraAt(frame, x, y), expected) << x << "," << y;
    }
  }
}

TEST(ScreenFrameAssembly, ScaledFramesMatchTheReferenceFitAndStayOpaqueWithBlackAround) {
  // Left half red, right half blue, as straight RGBA with a stray alpha.
  const int w = 64, h = 32;
  std::vector<std::uint8_t> rgba(std::size_t(w) * h * 4);
  std::vector<std::uint8_t> bgrx(rgba.size());
  for (int i = 0; i < w * h; ++i) {
    const bool left = i % w < w / 2;
    rgba[i * 4 + 0] = left ? 200 : 0, rgba[i * 4 + 1] = 40, rgba[i * 4 + 2] = left ? 0 : 150, rgba[i * 4 + 3] = 9;
    bgrx[i * 4 + 0] = rgba[i * 4 + 2], bgrx[i * 4 + 1] = 40, bgrx[i * 4 + 2] = rgba[i * 4 + 0], bgrx[i * 4 + 3] = 0;
  }
  const RgbaView view{rgba.data(), w, h, w * 4};
  struct Case {
    int frameW, frameH;
    FrameFit fit;
  };
  for (const Case c : {Case{32, 32, FrameFit::shrinkToFit}, Case{128, 40, FrameFit::fill}, Case{20, 10, FrameFit::fill},
                       Case{64, 32, FrameFit::fill}}) {
    SCOPED_TRACE(std::to_string(c.frameW) + "x" + std::to_string(c.frameH));
    ScreenFrameAssembly assembly(w, h);
    const ScreenFrameAssembly::Part all{{0, 0, w, h}, bgrx.data()};
    assembly.take(std::span(&all, 1));
    auto reference = media::PixelBuffer::black(c.frameW, c.frameH);
    // Frames are reused without clearing: they still hold an earlier white
    // picture, which must not show around a smaller one.
    auto fromGrab = media::PixelBuffer::black(c.frameW, c.frameH);
    std::fill(fromGrab.bytes.begin(), fromGrab.bytes.end(), std::uint8_t{255});
    auto fromPicture = fromGrab;
    const RectD expected = fitIntoFrame(view, reference, c.fit);
    EXPECT_EQ(assembly.fit(fromGrab, c.fit), expected);
    EXPECT_EQ(assembly.fit(view, fromPicture, c.fit), expected);
    for (int y = 0; y < c.frameH; ++y) {
      for (int x = 0; x < c.frameW; ++x) {
        const std::uint8_t* r = reference.row(y) + x * 4;
        for (const media::PixelBuffer* frame : {&fromGrab, &fromPicture}) {
          const std::uint8_t* p = frame->row(y) + x * 4;
          // Resamplers differ only in rounding and at the one seam column.
          const int seam = std::abs(x - int(expected.width) / 2) <= 1 ? 160 : 3;
          for (int ch = 0; ch < 3; ++ch) ASSERT_NEAR(p[ch], r[ch], seam) << x << "," << y << " channel " << ch;
          ASSERT_EQ(p[3], 255) << x << "," << y;
        }
      }
    }
  }
}

}  // namespace
}  // namespace marvokel::daemon
