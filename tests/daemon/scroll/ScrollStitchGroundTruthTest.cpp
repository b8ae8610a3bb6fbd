// A long synthetic page scrolled through a view with a fixed header and
// footer: aligning and stitching its frames must give the page back exactly,
// as ImageMagick sees it.
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "common/process/ChildProcess.h"
#include "daemon/scroll/ScrollFrameAligner.h"
#include "daemon/scroll/ScrollFrameComposer.h"
#include "support/ScrollPageFixture.h"

namespace marvokel::daemon::scroll {
namespace {

constexpr auto kCompareTimeout = std::chrono::seconds(60);

struct Outcome {
  process::ExitStatus status;
  std::string errorOutput;
};

// Runs a program and collects its standard error, within a deadline.
std::optional<Outcome> run(const std::vector<std::string>& argv) {
  auto child = process::ChildProcess::spawn({.argv = argv, .pipe_stderr = true});
  if (!child) {
    ADD_FAILURE() << child.error();
    return std::nullopt;
  }
  const auto deadline = std::chrono::steady_clock::now() + kCompareTimeout;
  std::string text;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      ADD_FAILURE() << argv.front() << " did not finish in time";
      return std::nullopt;
    }
    pollfd fd{child->stderr_fd().get(), POLLIN, 0};
    if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[4096];
    const ssize_t n = ::read(fd.fd, buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  const auto status = child->wait_for(std::chrono::duration_cast<std::chrono::milliseconds>(kCompareTimeout));
  if (!status) {
    ADD_FAILURE() << argv.front() << " did not exit";
    return std::nullopt;
  }
  return Outcome{*status, text};
}

// Number of differing pixels by `compare -metric AE`; nothing when it fails.
std::optional<long> differingPixels(const QString& a, const QString& b) {
  const QString compare = QStandardPaths::findExecutable("compare");
  if (compare.isEmpty()) {
    ADD_FAILURE() << "ImageMagick's compare is not installed (scripts/deps installs it)";
    return std::nullopt;
  }
  const auto outcome = run({compare.toStdString(), "-metric", "AE", a.toStdString(), b.toStdString(), "null:"});
  if (!outcome) return std::nullopt;
  // Exit status 0: alike, 1: different; 2 and above: an error.
  if (!outcome->status.exited || outcome->status.code > 1) {
    ADD_FAILURE() << "compare failed: " << outcome->errorOutput;
    return std::nullopt;
  }
  try {
    std::size_t used = 0;
    const long count = std::stol(outcome->errorOutput, &used);
    return count;
  } catch (const std::exception&) {
    ADD_FAILURE() << "unexpected compare output: " << outcome->errorOutput;
    return std::nullopt;
  }
}

TEST(ScrollStitch, TextPageWithHeaderAndFooterComesBackPixelForPixel) {
  // 6000 rows: a 30-row header, 5930 document rows, a 40-row footer. The view
  // is 1000 rows high (930 of document) and scrolls 420 rows a step; the last
  // step stops at the end of the document.
  constexpr int kWidth = 1200;
  constexpr int kFrameHeight = 1000;
  constexpr int kStep = 420;
  const auto page = marvokel::test::makeScrollPage(kWidth, 30, 5930, 40, 2024);
  const int lastOffset = page.content.height() - (kFrameHeight - 70);
  std::vector<int> offsets;
  for (int offset = 0; offset < lastOffset; offset += kStep) offsets.push_back(offset);
  offsets.push_back(lastOffset);
  ASSERT_EQ(offsets.size(), 13u);

  std::vector<QImage> frames;
  for (const int offset : offsets) frames.push_back(page.frame(offset, kFrameHeight));

  std::vector<ScrollFrameAlignment> alignments;
  for (std::size_t i = 1; i < frames.size(); ++i) {
    const auto alignment = findOverlap(frames[i - 1], frames[i], kFrameHeight - kStep, {});
    ASSERT_TRUE(alignment) << "pair " << i;
    // Kept rows start below the header and the rows already shown.
    const int overlap = 30 + (kFrameHeight - 70) - (offsets[i] - offsets[i - 1]);
    EXPECT_EQ(*alignment, (ScrollFrameAlignment{overlap, 40})) << "pair " << i;
    alignments.push_back(*alignment);
  }
  EXPECT_EQ(alignments.front().overlap, 540);
  EXPECT_EQ(alignments.back().overlap, 580);

  const auto composition = composeFrames(frames, alignments, std::nullopt, {});
  ASSERT_TRUE(composition);
  const QImage whole = page.whole();
  ASSERT_EQ(composition->image.size(), whole.size());
  EXPECT_EQ(composition->height, 6000);

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString stitchedPath = dir.filePath("stitched.png");
  const QString pagePath = dir.filePath("page.png");
  // Quality 100 is the fastest PNG compression; the pixels are the same.
  ASSERT_TRUE(composition->image.save(stitchedPath, "PNG", 100));
  ASSERT_TRUE(whole.save(pagePath, "PNG", 100));
  EXPECT_EQ(differingPixels(stitchedPath, pagePath), 0L);

  // The comparison itself notices a single changed pixel (small images: the
  // tool takes seconds over a whole page).
  QImage corner = whole.copy(590, 2990, 20, 20);
  const QString cornerPath = dir.filePath("corner.png");
  ASSERT_TRUE(corner.save(cornerPath, "PNG"));
  corner.setPixelColor(10, 10, QColor(1, 2, 3));
  const QString touchedPath = dir.filePath("touched.png");
  ASSERT_TRUE(corner.save(touchedPath, "PNG"));
  EXPECT_EQ(differingPixels(cornerPath, touchedPath), 1L);
}

}  // namespace
}  // namespace marvokel::daemon::scroll
