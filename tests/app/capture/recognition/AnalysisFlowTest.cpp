// Text recognition and QR scanning through the coordinator against the
// scripted fake daemon: the selection is captured into a temporary file, the
// daemon reads it, the newest request alone writes the clipboard and shows
// its toast.
#include <QApplication>
#include <QClipboard>

#include <gtest/gtest.h>

#include <fstream>

#include "app/util/JobPool.h"
#include "app/capture/CaptureFixture.h"
#include "support/LoggedErrors.h"
#include "support/StderrCapture.h"

namespace marvokel::capture {
namespace {

using json::Json;
using test_support::CaptureFixture;
using test_support::Toast;
using Toasts = std::vector<Toast>;
using namespace std::chrono_literals;

CaptureRequest selection(OverlayPurpose purpose) {
  CaptureRequest request;
  request.area = {100, 120, 200, 80, 1.0, 0, 0, std::nullopt};
  request.purpose = purpose;
  return request;
}

std::string clipboard_text() { return QApplication::clipboard()->text().toStdString(); }

// The "params" of the request line received k-th (from 1).
using test_support::params_of;

// A stand-in for the captured area's PNG, for the fake to write.
std::string capture_source(const CaptureFixture& f) {
  const auto path = f.tree / "area.png";
  std::ofstream(path) << "\x89PNG\r\n\x1a\n";
  return path.string();
}

TEST(AnalysisFlow, CopiesTheTrimmedResultAndRemovesTheTemporaryImage) {
  struct Case {
    OverlayPurpose purpose;
    std::string reply;
    std::string module_method;
    std::string prefix;
    Toast toast;
    std::string copied;
  };
  const std::vector<Case> cases = {
      {OverlayPurpose::TextRecognition, R"({"text":"  Invoice 2041\n"})", "ocr recognize", "marvokel-ocr-",
       {"Text copied", "Recognized text has been copied to the clipboard"}, "Invoice 2041"},
      {OverlayPurpose::QrCode, R"({"payload":"https://example.org/pay?id=7"})", "qrcode detect", "marvokel-qrcode-",
       {"QR Code Copied", "QR code value has been copied to clipboard"}, "https://example.org/pay?id=7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.module_method);
    CaptureFixture f("ready\nread\n");
    f.fake.setScript("ready\nread\nwrite-path 1 " + capture_source(f) + "\nreply 1 {}\nread\nreply 2 " + c.reply +
                     "\nhang");
    QApplication::clipboard()->setText("before");
    f.coordinator().handle_selection(selection(c.purpose));
    ASSERT_TRUE(marvokel::test::run_until([&] { return !f.recorded->toast_list().empty(); }));
    EXPECT_EQ(f.recorded->toast_list(), Toasts{c.toast});
    EXPECT_EQ(clipboard_text(), c.copied);

    ASSERT_EQ(f.methods(), (std::vector<std::string>{"screenshot capture-area", c.module_method}));
    const std::filesystem::path image = params_of(f, 1).at("path").get<std::string>();
    EXPECT_TRUE(image.filename().string().starts_with(c.prefix)) << image;
    EXPECT_EQ(params_of(f, 2), Json({{"imagePath", image.string()}}));
    EXPECT_FALSE(std::filesystem::exists(image));
    EXPECT_EQ(f.coordinator().analysis_request_counter(), 1u);
  }
}

TEST(AnalysisFlow, ACaptureCutFromTheFrozenScreenReleasesItAndAnswers) {
  // The request holds a reservation of the frozen frames: the capture job
  // must drop it before it waits for the release of its generation.
  for (auto [purpose, module_method] : {std::pair{OverlayPurpose::TextRecognition, "ocr recognize"},
                                        std::pair{OverlayPurpose::QrCode, "qrcode detect"}}) {
    SCOPED_TRACE(module_method);
    CaptureFixture f("ready\nread\n");
    f.fake.setScript("ready\nread\nwrite-path 1 " + capture_source(f) +
                     "\nreply 1 {}\nread\nreply 2 {\"frozen\":false}\nread\nreply 3 {\"text\":\"x\",\"payload\":\"x\"}\nhang");
    auto generations = f.generations();
    const std::uint64_t g = generations->issue();
    generations->finish_freeze(g, false);
    CaptureRequest request = selection(purpose);
    request.generation = g;
    request.frozen_frame = generations->reserve();
    f.coordinator().handle_selection(std::move(request));
    ASSERT_TRUE(marvokel::test::run_until([&] { return !f.recorded->toast_list().empty(); }, 10s))
        << "the capture never answered";
    EXPECT_EQ(f.methods(),
              (std::vector<std::string>{"screenshot capture-area", "freeze-screen release", module_method}));
    EXPECT_EQ(params_of(f, 1).at("cached"), true);
    EXPECT_EQ(generations->released(), g);
    EXPECT_EQ(generations->reservations(g), 0u);
  }
}

TEST(AnalysisFlow, AnEmptyResultLeavesTheClipboardAlone) {
  CaptureFixture f("ready\nread\n");
  f.fake.setScript("ready\nread\nwrite-path 1 " + capture_source(f) + "\nreply 1 {}\nread\nreply 2 {\"text\":\" \\n\\t \"}\nhang");
  QApplication::clipboard()->setText("kept");
  f.coordinator().handle_selection(selection(OverlayPurpose::TextRecognition));
  ASSERT_TRUE(marvokel::test::run_until([&] { return !f.recorded->toast_list().empty(); }));
  EXPECT_EQ(f.recorded->toast_list(), (Toasts{{"No Text Found", "No text was detected in the selected area"}}));
  EXPECT_EQ(clipboard_text(), "kept");
}

TEST(AnalysisFlow, AFailedAreaCaptureIsReportedWithTheFlowsTitle) {
  test::AllowLoggedErrors expected_errors;
  for (auto [purpose, title] : {std::pair{OverlayPurpose::TextRecognition, "OCR Failed"},
                                std::pair{OverlayPurpose::QrCode, "Scan Failed"}}) {
    SCOPED_TRACE(title);
    CaptureFixture f("ready\nread\nfail 1 CAPTURE_FAILED Display is gone\nhang");
    marvokel::test::StderrCapture stderr_lines;
    f.coordinator().handle_selection(selection(purpose));
    ASSERT_TRUE(marvokel::test::run_until([&] { return !f.recorded->toast_list().empty(); }));
    EXPECT_EQ(f.recorded->toast_list(), (Toasts{{title, "Failed to capture the selected area"}}));
    EXPECT_NE(stderr_lines.text().find("[capture] analysis capture failed: capture-area failed: Display is gone"),
              std::string::npos)
        << stderr_lines.text();
    // Nothing is read when nothing was captured.
    EXPECT_EQ(f.methods(), std::vector<std::string>{"screenshot capture-area"});
  }
}

TEST(AnalysisFlow, OnlyTheNewestOfTwoRequestsReportsEvenWhenTheOlderFinishesLast) {
  CaptureFixture f("ready\nread\n");
  const std::string source = capture_source(f);
  // Request 2 is the first recognition; its answer comes after the second's.
  f.fake.setScript("ready\nread\nwrite-path 1 " + source + "\nreply 1 {}\nread\nread\nwrite-path 3 " + source +
                   "\nreply 3 {}\nread\nreply 4 {\"text\":\"second\"}\nreply 2 {\"text\":\"first\"}\nhang");
  f.coordinator().handle_selection(selection(OverlayPurpose::TextRecognition));
  ASSERT_TRUE(marvokel::test::run_until([&] { return f.fake.received().size() == 2; }));
  f.coordinator().handle_selection(selection(OverlayPurpose::TextRecognition));
  EXPECT_EQ(f.coordinator().analysis_request_counter(), 2u);

  ASSERT_TRUE(marvokel::test::run_until([&] { return !f.recorded->toast_list().empty(); }));
  // Let the older job end and its result come back to the UI thread.
  ASSERT_TRUE(util::job_pool()->waitForDone(10000));
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();

  EXPECT_EQ(f.recorded->toast_list(), (Toasts{{"Text copied", "Recognized text has been copied to the clipboard"}}));
  EXPECT_EQ(clipboard_text(), "second");
  // Two requests, two different temporary files.
  EXPECT_NE(params_of(f, 1).at("path"), params_of(f, 3).at("path"));
}

}  // namespace
}  // namespace marvokel::capture
