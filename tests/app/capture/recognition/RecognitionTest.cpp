// Text recognition and QR scanning of a captured image: the outcome table and
// the recognition job against the scripted fake daemon.
#include "app/capture/recognition/Recognition.h"

#include <fstream>

#include <gtest/gtest.h>

#include "app/daemon/DaemonClient.h"
#include "common/json/Json.h"
#include "support/Collector.h"
#include "support/FakeDaemon.h"
#include "support/TempTree.h"

namespace marvokel::capture {
namespace {

using json::Json;
using test::Collector;
using test::FakeDaemon;
using namespace std::chrono_literals;

struct Client {
  explicit Client(std::filesystem::path program = FakeDaemon::program()) {
    daemon::DaemonClientOptions options;
    options.timings.ready_timeout = 5s;
    options.timings.quit_grace = 50ms;
    options.timings.max_restart_attempts = 0;
    options.diagnostics = [d = diagnostics](const std::string& line) { d->add(line); };
    client = daemon::DaemonClient::create(std::move(program), std::move(options));
  }
  ~Client() { client->shutdown(); }

  std::shared_ptr<Collector<std::string>> diagnostics = std::make_shared<Collector<std::string>>();
  std::shared_ptr<daemon::DaemonClient> client;
};

std::filesystem::path write_image(const test::TempTree& tree, const std::string& name) {
  const auto path = tree / name;
  std::ofstream(path) << "png";
  return path;
}

TEST(AnalysisOutcome, TrimsUnicodeWhiteSpaceAndPicksTheToast) {
  struct Case {
    AnalysisKind kind;
    std::string recognised;
    AnalysisOutcome expected;
  };
  const std::vector<Case> cases = {
      {AnalysisKind::Text, "  Hello\nworld\n",
       {"Text copied", "Recognized text has been copied to the clipboard", "Hello\nworld"}},
      // No-break space, ideographic space and a line separator are white space too.
      {AnalysisKind::Text, "\u00a0 \u3000\u2028\t", {"No Text Found", "No text was detected in the selected area", {}}},
      {AnalysisKind::Text, "", {"No Text Found", "No text was detected in the selected area", {}}},
      {AnalysisKind::QrCode, " https://example.org/a?b=c\r\n",
       {"QR Code Copied", "QR code value has been copied to clipboard", "https://example.org/a?b=c"}},
      {AnalysisKind::QrCode, " \n", {"No QR Code Found", "No QR code was detected in the selected area", {}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.recognised);
    EXPECT_EQ(analysis_outcome(c.kind, c.recognised), c.expected);
  }
  EXPECT_EQ(analysis_failure(AnalysisKind::Text),
            (AnalysisOutcome{"OCR Failed", "Failed to extract text from the image", {}}));
  EXPECT_EQ(analysis_failure(AnalysisKind::QrCode),
            (AnalysisOutcome{"Scan Failed", "Failed to scan QR code from the image", {}}));
}

TEST(RecognitionJob, SendsTheImagePathCopiesTheTrimmedTextAndRemovesTheImage) {
  struct Case {
    AnalysisKind kind;
    std::string reply;
    std::string request_prefix;
    AnalysisOutcome expected;
  };
  const std::vector<Case> cases = {
      {AnalysisKind::Text, R"({"text":"  total 42\n"})", R"({"id":"req-1","module":"ocr","method":"recognize",)",
       {"Text copied", "Recognized text has been copied to the clipboard", "total 42"}},
      {AnalysisKind::QrCode, R"({"payload":"https://marvokel.example/x"})",
       R"({"id":"req-1","module":"qrcode","method":"detect",)",
       {"QR Code Copied", "QR code value has been copied to clipboard", "https://marvokel.example/x"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    test::TempTree tree;
    const auto image = write_image(tree, "marvokel-ocr-1.png");
    FakeDaemon fake("ready\nread\nreply 1 " + c.reply + "\nhang");
    Client client;
    EXPECT_EQ(coordinator::recognize_text_or_qr(image, *client.client, c.kind), c.expected);
    EXPECT_FALSE(std::filesystem::exists(image));
    ASSERT_EQ(fake.received().size(), 1u);
    EXPECT_EQ(fake.received()[0], c.request_prefix + R"("params":{"imagePath":")" + image.string() + "\"}}");
    EXPECT_TRUE(client.diagnostics->items().empty());
  }
}

TEST(RecognitionJob, FailuresGiveTheFailureToastLogAndStillRemoveTheImage) {
  struct Case {
    AnalysisKind kind;
    std::string step;
    std::string diagnostic;
  };
  const std::vector<Case> cases = {
      {AnalysisKind::Text, "fail 1 OCR_FAILED Recognition failed", "[ocr] recognize failed: Recognition failed"},
      {AnalysisKind::Text, R"(reply 1 {"text":7})", R"([ocr] recognize failed: ocr result: "text" is not a string)"},
      {AnalysisKind::QrCode, R"(reply 1 {"text":"x"})", R"([qrcode] detect failed: qrcode result: missing "payload")"},
      {AnalysisKind::QrCode, "fail 1 FILE_NOT_FOUND Image not found", "[qrcode] detect failed: Image not found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    test::TempTree tree;
    const auto image = write_image(tree, "marvokel-qrcode-1.png");
    FakeDaemon fake("ready\nread\n" + c.step + "\nhang");
    Client client;
    EXPECT_EQ(coordinator::recognize_text_or_qr(image, *client.client, c.kind), analysis_failure(c.kind));
    EXPECT_FALSE(std::filesystem::exists(image));
    EXPECT_EQ(client.diagnostics->items(), std::vector<std::string>{c.diagnostic});
  }
}

TEST(RecognitionJob, ADaemonThatCannotStartIsAFailureAndTheImageIsRemoved) {
  test::TempTree tree;
  const auto image = write_image(tree, "marvokel-ocr-2.png");
  Client client(tree / "no-such-daemon");
  EXPECT_EQ(coordinator::recognize_text_or_qr(image, *client.client, AnalysisKind::Text),
            analysis_failure(AnalysisKind::Text));
  EXPECT_FALSE(std::filesystem::exists(image));
  const auto lines = client.diagnostics->items();
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(lines.back().starts_with("[ocr] recognize failed: ")) << lines.back();
}

}  // namespace
}  // namespace marvokel::capture
