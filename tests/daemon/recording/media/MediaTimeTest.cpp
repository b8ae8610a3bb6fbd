#include "daemon/recording/media/MediaTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>

#include "support/CommandOutput.h"
#include "support/TempTree.h"

namespace marvokel::daemon::media {
namespace {

MediaTime t(std::int64_t value, std::int32_t timescale) { return MediaTime::make(value, timescale); }

// Exact value and timescale, not just equal by value.
void expectExactly(MediaTime actual, std::int64_t value, std::int32_t timescale) {
  EXPECT_TRUE(actual.isNumeric());
  EXPECT_EQ(actual.value, value);
  EXPECT_EQ(actual.timescale, timescale);
}

struct ArithmeticCase {
  const char* name;
  MediaTime a, b;
  bool subtract;
  std::int64_t value;
  std::int32_t timescale;
  bool rounded;
};

TEST(MediaTimeTest, AddsAndSubtractsExactlyOnTheLeastCommonTimescale) {
  const ArithmeticCase cases[] = {
      {"same timescale", t(1, 48000), t(1023, 48000), false, 1024, 48000, false},
      {"1/3 + 1/6 = 3/6", t(1, 3), t(1, 6), false, 3, 6, false},
      {"1/2 - 3/4 = -1/4", t(1, 2), t(3, 4), true, -1, 4, false},
      {"1024/48000 + 1/600 = 1104/48000", t(1024, 48000), t(1, 600), false, 1104, 48000, false},
      {"1/60 - 1/44100 = 734/44100", t(1, 60), t(1, 44100), true, 734, 44100, false},
      // lcm(48000, 1e9) = 3e9 does not fit: the finer timescale, 1/48000 s
      // truncated to 20833 ns.
      {"no common timescale", t(1, 48000), t(1, 1'000'000'000), false, 20834, 1'000'000'000, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MediaTime result = c.subtract ? c.a - c.b : c.a + c.b;
    expectExactly(result, c.value, c.timescale);
    EXPECT_EQ((result.flags & MediaTime::hasBeenRounded) != 0, c.rounded);
  }
}

TEST(MediaTimeTest, ConvertsScaleRoundingTowardZero) {
  struct Case {
    MediaTime from;
    std::int32_t to;
    std::int64_t value;
    bool rounded;
  } cases[] = {
      {t(7, 10), 3, 2, true},          // 2.1
      {t(-7, 10), 3, -2, true},        // -2.1, not -3
      {t(29, 10), 1, 2, true},         // 2.9
      {t(1, 3), 1'000'000'000, 333333333, true},
      {t(2400, 48000), 1000, 50, false},
      {t(2'000'000'000, 1'000'000'000), 48000, 96000, false},
      {t(-1, 48000), 600, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from.value << "/" << c.from.timescale << " -> " << c.to);
    MediaTime result = c.from.convertScale(c.to);
    expectExactly(result, c.value, c.to);
    EXPECT_EQ((result.flags & MediaTime::hasBeenRounded) != 0, c.rounded);
  }
  EXPECT_FALSE(t(std::numeric_limits<std::int64_t>::max(), 1).convertScale(1'000'000'000).isValid());
  EXPECT_FALSE(t(1, 2).convertScale(0).isValid());
  EXPECT_TRUE(MediaTime::positiveInfinite().convertScale(10).isPositiveInfinity());
}

TEST(MediaTimeTest, MultipliesByARatioExactlyWhereItFits) {
  expectExactly(t(3, 10).multiplyByRatio(2, 3), 2, 10);   // 6/30 = 2/10
  expectExactly(t(1, 10).multiplyByRatio(1, 3), 1, 30);   // needs a finer timescale
  expectExactly(t(5, 1).multiplyByRatio(-1, 2), -5, 2);
  expectExactly(t(48000, 48000).multiplyByRatio(3, -4), -36000, 48000);
  EXPECT_FALSE(t(1, 2).multiplyByRatio(1, 0).isValid());
  EXPECT_TRUE(MediaTime::positiveInfinite().multiplyByRatio(-1, 1).isNegativeInfinity());
}

TEST(MediaTimeTest, OrdersNumericTimesByValueAndSpecialTimesAroundThem) {
  EXPECT_EQ(t(1, 2), t(2, 4));
  EXPECT_LT(t(1, 3), t(333333334, 1'000'000'000));
  EXPECT_GT(t(1, 3), t(333333333, 1'000'000'000));
  EXPECT_LT(t(-1, 1), MediaTime::zero());
  // -inf < numeric < +inf < indefinite < invalid
  const MediaTime ordered[] = {MediaTime::negativeInfinite(), t(std::numeric_limits<std::int64_t>::min(), 1),
                               t(std::numeric_limits<std::int64_t>::max(), 1), MediaTime::positiveInfinite(),
                               MediaTime::indefiniteTime(), MediaTime::invalid()};
  for (std::size_t i = 0; i + 1 < std::size(ordered); ++i) {
    SCOPED_TRACE(i);
    EXPECT_LT(ordered[i], ordered[i + 1]);
  }
  EXPECT_EQ(MediaTime::invalid(), MediaTime::invalid());
  EXPECT_FALSE(maximum(t(1, 1), MediaTime::invalid()).isValid());
  EXPECT_FALSE(minimum(MediaTime::invalid(), t(1, 1)).isValid());
  expectExactly(maximum(t(1, 3), t(1, 2)), 1, 2);
  expectExactly(minimum(t(1, 3), t(1, 2)), 1, 3);
}

TEST(MediaTimeTest, SpecialTimesPropagateThroughArithmetic) {
  EXPECT_FALSE((MediaTime::invalid() + t(1, 1)).isValid());
  EXPECT_FALSE((t(1, 1) - MediaTime::invalid()).isValid());
  EXPECT_TRUE((MediaTime::indefiniteTime() + t(1, 1)).isIndefinite());
  EXPECT_TRUE((MediaTime::positiveInfinite() + t(-5, 1)).isPositiveInfinity());
  EXPECT_TRUE((t(5, 1) - MediaTime::positiveInfinite()).isNegativeInfinity());
  EXPECT_FALSE((MediaTime::positiveInfinite() + MediaTime::negativeInfinite()).isValid());
  EXPECT_FALSE((MediaTime::positiveInfinite() - MediaTime::positiveInfinite()).isValid());
  // A sum past the 64-bit range is not wrapped around.
  EXPECT_FALSE((t(std::numeric_limits<std::int64_t>::max(), 1) + t(1, 1)).isValid());
  EXPECT_FALSE((t(0, 1) - t(std::numeric_limits<std::int64_t>::min(), 1)).isValid());
}

TEST(MediaTimeTest, MakesTimesFromSecondsAndNanoseconds) {
  expectExactly(MediaTime::fromSeconds(0.5, 600), 300, 600);
  expectExactly(MediaTime::fromSeconds(0.0166, 60), 1, 60);   // nearest, not truncated
  expectExactly(MediaTime::fromSeconds(-1.25, 4), -5, 4);
  expectExactly(MediaTime::fromNanoseconds(1'500'000'000), 1'500'000'000, 1'000'000'000);
  EXPECT_FALSE(MediaTime::fromSeconds(std::nan(""), 600).isValid());
  EXPECT_TRUE(MediaTime::fromSeconds(HUGE_VAL, 600).isPositiveInfinity());
  EXPECT_FALSE(MediaTime::fromSeconds(1e30, 600).isValid());
  EXPECT_FALSE(MediaTime::make(1, 0).isValid());
  EXPECT_DOUBLE_EQ(t(3, 4).seconds(), 0.75);
  EXPECT_TRUE(std::isnan(MediaTime::invalid().seconds()));
  EXPECT_TRUE(std::isinf(MediaTime::negativeInfinite().seconds()));
  EXPECT_TRUE(MediaTime::zero().isNumeric());
  EXPECT_FALSE(MediaTime::indefiniteTime().isNumeric());
}

// Python's exact fractions as the outside reference: random sums,
// differences, scale conversions and ratios, each checked exactly (or, for a
// result flagged rounded, within one step of its timescale).
TEST(MediaTimeTest, AgreesWithExactFractionsOnRandomTimes) {
  test::TempTree tree;
  std::mt19937_64 random(20261216);
  const std::int32_t scales[] = {1, 2, 3, 10, 30, 600, 44100, 48000, 90000, 1'000'000'000, 600'000'000, 2'147'483'647};
  auto pick = [&] { return scales[random() % std::size(scales)]; };
  // Small, large and near-the-limit values, so overflow is exercised too.
  const std::int64_t ranges[] = {1'000'000, 1'000'000'000'000, 4'000'000'000'000'000'000};
  auto value = [&] {
    std::int64_t range = ranges[random() % std::size(ranges)];
    return std::int64_t(random() % std::uint64_t(2 * range)) - range;
  };
  std::ostringstream lines;
  for (int i = 0; i < 3000; ++i) {
    MediaTime a = t(value(), pick());
    MediaTime b = t(value(), pick());
    std::int32_t to = pick();
    std::int64_t num = std::int64_t(random() % 2001) - 1000;
    std::int64_t den = std::int64_t(random() % 1000) + 1;
    auto write = [&](const char* op, MediaTime r) {
      lines << op << ' ' << a.value << ' ' << a.timescale << ' ' << b.value << ' ' << b.timescale << ' ' << to << ' '
            << num << ' ' << den << ' ' << (r.isNumeric() ? 1 : 0) << ' ' << r.value << ' ' << r.timescale << ' '
            << ((r.flags & MediaTime::hasBeenRounded) ? 1 : 0) << '\n';
    };
    write("add", a + b);
    write("sub", a - b);
    write("convert", a.convertScale(to));
    write("ratio", a.multiplyByRatio(num, den));
    write("cmp", (a <=> b) < 0 ? t(-1, 1) : ((a <=> b) > 0 ? t(1, 1) : t(0, 1)));
  }
  std::ofstream(tree / "cases.txt") << lines.str();
  std::ofstream(tree / "check.py") << R"(import sys
from fractions import Fraction as F
bad = 0
for line in open(sys.argv[1]):
    op, av, ats, bv, bts, to, num, den, ok, rv, rts, rounded = line.split()
    a, b = F(int(av), int(ats)), F(int(bv), int(bts))
    got = F(int(rv), int(rts)) if ok == '1' else None
    if op == 'add': want = a + b
    elif op == 'sub': want = a - b
    elif op == 'convert': want = F(int(a * int(to)), int(to))
    elif op == 'ratio': want = a * int(num) / int(den)
    else: want = F((a > b) - (a < b))
    if got is None:
        # Invalid only when the exact result does not fit 64 bits at the
        # timescale the operation falls back to.
        scale = {'add': max(int(ats), int(bts)), 'sub': max(int(ats), int(bts)), 'convert': int(to)}.get(op, int(ats))
        fine = abs(want) * scale >= 2**63 - 1
    elif rounded == '1' and op != 'convert':
        fine = abs(got - want) < F(1, int(rts))
    else:
        fine = got == want
    if not fine:
        bad += 1
        if bad <= 5: print('mismatch:', line.strip(), 'want', want)
print('bad', bad)
)";
  auto result = test::command_output("python3 '" + (tree / "check.py").string() + "' '" +
                                     (tree / "cases.txt").string() + "'");
  ASSERT_EQ(result.status, 0) << result.out;
  EXPECT_NE(result.out.find("bad 0"), std::string::npos) << result.out;
}

TEST(MediaTimeTest, MonotonicClockNeverGoesBack) {
  MediaTime first = monotonicClock().now();
  MediaTime second = monotonicClock().now();
  EXPECT_TRUE(first.isNumeric());
  EXPECT_EQ(first.timescale, 1'000'000'000);
  EXPECT_LE(first, second);
}

}  // namespace
}  // namespace marvokel::daemon::media
