// A scroll capture run against the scripted fake daemon: request order,
// events, Done and Cancel, retry, failures, the single-flight refusal and
// the daemon's exit.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>

#include "app/capture/scroll/ScrollCaptureSession.h"
#include "app/capture/scroll/ScrollCaptureUi.h"
#include "app/daemon/DaemonClient.h"
#include "app/theme/Palette.h"
#include "common/json/Json.h"
#include "support/FakeDaemon.h"
#include "support/LoggedErrors.h"
#include "support/QtApp.h"
#include "support/QtWait.h"
#include "support/StderrCapture.h"
#include "support/TempTree.h"

namespace marvokel::scroll {
namespace {

using namespace std::chrono_literals;
using json::Json;
using Note = std::pair<std::string, std::string>;

constexpr const char* kStartReply = R"(reply 1 {"started":true})";
constexpr const char* kFinishSuccess =
    R"({"success":true,"outputPath":"ignored","width":10,"height":40,"frameCount":3})";

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The params of each received request, in order.
std::vector<Json> received_params(const test::FakeDaemon& fake) {
  std::vector<Json> out;
  for (const std::string& line : fake.received()) {
    auto parsed = json::parse_strict(line);
    out.push_back(parsed && parsed->contains("params") ? (*parsed)["params"] : Json());
  }
  return out;
}

struct Harness {
  explicit Harness(std::string_view script) : fake(script) {
    test::qt_app();
    daemon::DaemonClientOptions options;
    // No restart within a test: an exit stays an exit.
    options.timings.restart_base_delay = 60s;
    options.timings.quit_grace = 50ms;
    client = daemon::DaemonClient::create(test::FakeDaemon::program(), std::move(options));
    scroll_capture_active().store(false);
  }
  ~Harness() {
    client->shutdown();
    scroll_capture_active().store(false);
  }

  ScrollCaptureServices services() {
    ScrollCaptureServices s;
    s.client = client;
    s.make_temp = [this](const std::filesystem::path& dest) -> std::expected<std::filesystem::path, std::string> {
      const auto path = dest.parent_path() / (".marvokel-" + std::to_string(++temps) + ".tmp.png");
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd < 0) return std::unexpected("cannot create");
      ::close(fd);
      return path;
    };
    s.inspect = [](const std::filesystem::path& temp, const std::filesystem::path& dest,
                   std::string_view) -> std::expected<std::filesystem::path, std::string> {
      std::filesystem::rename(temp, dest);
      return dest;
    };
    s.finish_screenshot = [this](const std::filesystem::path& path, std::function<void()> done) {
      finished.push_back(path);
      done();
    };
    s.close_owner_windows = [this](std::optional<std::uint64_t> number) { owner_closes.push_back(number); };
    s.set_hotkeys = [this](bool on) { hotkeys.push_back(on); };
    s.notify = [this](std::string_view title, std::string_view body) { notes.emplace_back(title, body); };
    s.display_for = [](const daemon::CaptureRect&) {
      return ScrollDisplay{QRectF(0, 0, 1440, 900), QRectF(0, 0, 1440, 900), 1u};
    };
    s.destination_path = [this](const std::string&, const std::string& name) { return tree / name; };
    return s;
  }

  QPointer<ScrollCaptureSession> start(std::optional<std::uint64_t> session_number = 9) {
    ScrollCaptureRequest request;
    request.session_number = session_number;
    request.area = daemon::CaptureRect{100, 120, 400, 300, 1.0, 0, 0, 1u};
    session = ScrollCaptureSession::start(services(), std::move(request), {"", "Screenshot.png", ScrollSpeed::Slow, 5000});
    return session;
  }

  // Waits until the session has its windows and the daemon has started.
  ScrollCaptureUi* capturing() {
    EXPECT_TRUE(test::run_until([&] { return !session || session->model(); })) << "never started";
    return session ? session->model() : nullptr;
  }

  bool ended() {
    return test::run_until([&] { return session.isNull(); });
  }

  test::FakeDaemon fake;
  std::shared_ptr<daemon::DaemonClient> client;
  test::TempTree tree;
  int temps = 0;
  QPointer<ScrollCaptureSession> session;
  std::vector<std::filesystem::path> finished;
  std::vector<std::optional<std::uint64_t>> owner_closes;
  std::vector<bool> hotkeys;
  std::vector<Note> notes;
};

std::string script(std::initializer_list<std::string_view> steps) {
  std::string out;
  for (auto step : steps) out.append(step).append("\n");
  return out;
}

TEST(ScrollFlow, DoneHandsTheStitchedImageToTheFinishFlow) {
  Harness h(script({"ready", "read", kStartReply,
                    R"(line {"event":"scroll-capture:auto-scroll","data":{"scrolling":true}})",
                    R"(line {"event":"scroll-capture:cursor","data":{"outside":true}})",
                    "read", "write 2 outputPath STITCHED", std::string("reply 2 ") + kFinishSuccess, "hang"}));
  h.start();
  ScrollCaptureUi* ui = h.capturing();
  ASSERT_TRUE(ui);
  ASSERT_TRUE(test::run_until([&] { return ui->auto_scrolling() && ui->cursor_outside(); }));
  EXPECT_TRUE(h.session->windows().control_bar);
  ui->done_action();
  ASSERT_TRUE(h.ended());

  EXPECT_EQ(h.fake.receivedMethods(), (std::vector<std::string>{"scroll-capture start", "scroll-capture finish"}));
  const auto params = received_params(h.fake);
  EXPECT_EQ(params[0].dump(),
            R"({"x":100,"y":120,"width":400,"height":300,"scaleFactor":1.0,"displayOriginX":0,"displayOriginY":0,)"
            R"("displayId":1,"autoScrollSpeed":"slow","maxHeight":5000,"nativeControls":false,"boundaryOnly":true})");
  const std::filesystem::path temp = params[1]["outputPath"].get<std::string>();
  EXPECT_EQ(temp.parent_path(), h.tree.root());

  ASSERT_EQ(h.finished, std::vector<std::filesystem::path>{h.tree / "Screenshot.png"});
  EXPECT_EQ(read_text(h.finished[0]), "STITCHED");
  EXPECT_FALSE(std::filesystem::exists(temp));
  EXPECT_TRUE(h.notes.empty());
  EXPECT_EQ(h.hotkeys, (std::vector<bool>{true, false}));
  EXPECT_EQ(h.owner_closes, (std::vector<std::optional<std::uint64_t>>{9}));
  EXPECT_FALSE(scroll_capture_active().load());
}

TEST(ScrollFlow, ASecondCaptureIsRefusedAndTheFirstGoesOn) {
  Harness h(script({"ready", "read", kStartReply, "read", std::string("reply 2 ") + kFinishSuccess, "hang"}));
  h.start(1);
  ScrollCaptureUi* ui = h.capturing();
  ASSERT_TRUE(ui);
  QPointer<ScrollCaptureSession> first = h.session;

  EXPECT_TRUE(h.start(2).isNull());
  EXPECT_EQ(h.notes, (std::vector<Note>{{"Scroll Capture Failed", "The scroll capture could not be started"}}));
  EXPECT_EQ(h.owner_closes, (std::vector<std::optional<std::uint64_t>>{2}));
  ASSERT_TRUE(first);
  EXPECT_EQ(ui->phase(), ScrollPhase::Capturing);
  EXPECT_EQ(h.fake.receivedMethods(), (std::vector<std::string>{"scroll-capture start"}));
  EXPECT_TRUE(scroll_capture_active().load());
}

TEST(ScrollFlow, AFailedStartIsLoggedAndNotified) {
  test::AllowLoggedErrors expected_errors;
  Harness h(script({"ready", "read", "fail 1 ALREADY_CAPTURING A scroll capture is already active", "hang"}));
  test::StderrCapture err;
  h.start();
  ASSERT_TRUE(h.ended());
  EXPECT_NE(err.text().find("[scroll-capture] start failed: A scroll capture is already active"), std::string::npos);
  EXPECT_EQ(h.notes, (std::vector<Note>{{"Scroll Capture Failed", "The scroll capture could not be started"}}));
  EXPECT_EQ(h.owner_closes.size(), 1u);
  EXPECT_TRUE(h.hotkeys.empty());
  EXPECT_FALSE(scroll_capture_active().load());
}

TEST(ScrollFlow, TheDaemonsExitCancelsTheCapture) {
  Harness h(script({"ready", "read", kStartReply, "read", "exit 0"}));
  h.start();
  ASSERT_TRUE(h.capturing());
  // Any request line: the fake exits once it has read it.
  ASSERT_TRUE(h.client->send_request("system", "ping"));
  ASSERT_TRUE(h.ended());
  // No daemon runs: the cancel sends nothing.
  EXPECT_EQ(h.fake.receivedMethods(), (std::vector<std::string>{"scroll-capture start", "system ping"}));
  EXPECT_TRUE(h.finished.empty());
  EXPECT_TRUE(h.notes.empty());
  EXPECT_EQ(h.hotkeys, (std::vector<bool>{true, false}));
  EXPECT_FALSE(scroll_capture_active().load());
}

TEST(ScrollFlow, CancelRightAfterDoneWaitsForTheFinishAndDiscardsItsOutput) {
  Harness h(script({"ready", "read", kStartReply, "read", "read", "write 2 outputPath STITCHED",
                    std::string("reply 2 ") + kFinishSuccess, R"(reply 3 {"cancelled":false})", "hang"}));
  h.start();
  ScrollCaptureUi* ui = h.capturing();
  ASSERT_TRUE(ui);
  ui->done_action();
  ui->cancel_action();
  EXPECT_EQ(ui->phase(), ScrollPhase::Cancelling);
  ASSERT_TRUE(h.ended());

  EXPECT_EQ(h.fake.receivedMethods(), (std::vector<std::string>{"scroll-capture start", "scroll-capture finish",
                                                                "scroll-capture cancel"}));
  const std::filesystem::path temp = received_params(h.fake)[1]["outputPath"].get<std::string>();
  EXPECT_FALSE(std::filesystem::exists(temp));
  EXPECT_TRUE(h.finished.empty());
  EXPECT_TRUE(h.notes.empty());
}

TEST(ScrollFlow, CancelWhileCapturingSendsTheCancelAndEnds) {
  Harness h(script({"ready", "read", kStartReply, "read", R"(reply 2 {"cancelled":true})",
                    R"(line {"event":"scroll-capture:cancelled"})", "hang"}));
  h.start();
  ScrollCaptureUi* ui = h.capturing();
  ASSERT_TRUE(ui);
  ui->cancel_action();
  ASSERT_TRUE(h.ended());
  EXPECT_EQ(h.fake.receivedMethods(), (std::vector<std::string>{"scroll-capture start", "scroll-capture cancel"}));
  EXPECT_TRUE(h.notes.empty());
  EXPECT_EQ(h.hotkeys, (std::vector<bool>{true, false}));
}

TEST(ScrollFlow, ARetryableFinishDeletesItsFileAndOffersARetry) {
  Harness h(script({"ready", "read", kStartReply, "read", "write 2 outputPath PARTIAL",
                    "fail 2 STITCH_RETRYABLE Try again", "read", "write 3 outputPath WHOLE",
                    std::string("reply 3 ") + kFinishSuccess, "hang"}));
  h.start();
  ScrollCaptureUi* ui = h.capturing();
  ASSERT_TRUE(ui);
  ui->done_action();
  ASSERT_TRUE(test::run_until([&] { return ui->phase() == ScrollPhase::Retry; }));
  const std::filesystem::path first = received_params(h.fake)[1]["outputPath"].get<std::string>();
  EXPECT_FALSE(std::filesystem::exists(first));
  EXPECT_TRUE(h.notes.empty());

  ui->done_action();
  ASSERT_TRUE(h.ended());
  const std::filesystem::path second = received_params(h.fake)[2]["outputPath"].get<std::string>();
  EXPECT_NE(first, second);
  ASSERT_EQ(h.finished.size(), 1u);
  EXPECT_EQ(read_text(h.finished[0]), "WHOLE");
}

TEST(ScrollFlow, AFailedFinishNamesTheDataItLeft) {
  Harness h(script({"ready", "read", kStartReply, "read", "write 2 outputPath PARTIAL",
                    "fail 2 STITCH_ERROR Failed to stitch frames", "hang"}));
  h.start();
  ScrollCaptureUi* ui = h.capturing();
  ASSERT_TRUE(ui);
  ui->done_action();
  ASSERT_TRUE(h.ended());
  const std::filesystem::path temp = received_params(h.fake)[1]["outputPath"].get<std::string>();
  EXPECT_EQ(h.notes, (std::vector<Note>{{"Scroll Capture Failed",
                                         "Failed to stitch frames. Capture data is available at " + temp.string()}}));
  EXPECT_EQ(read_text(temp), "PARTIAL");
  EXPECT_TRUE(h.finished.empty());
}

TEST(ScrollFlow, ScrollEndedIsShownAndTheCaptureGoesOn) {
  Harness h(script({"ready", "read", kStartReply,
                    R"(line {"event":"scroll-capture:scroll-ended","data":{"reason":"duplicate","frameCount":2}})",
                    R"(line {"event":"scroll-capture:scroll-ended","data":{"reason":"max-height","frameCount":4,"estimatedHeight":900}})",
                    R"(line {"event":"scroll-capture:scroll-ended","data":{"reason":"capture-error","frameCount":0}})",
                    R"(line {"event":"scroll-capture:done"})", "read", "write 2 outputPath X",
                    std::string("reply 2 ") + kFinishSuccess, "hang"}));
  h.start();
  // The daemon's own Done finishes the capture like the button.
  ASSERT_TRUE(h.ended());
  // "duplicate" and "max-height" show nothing; only the lost frame is told.
  EXPECT_EQ(h.notes, (std::vector<Note>{{"Scroll Capture Stopped",
                                         "The first frame could not be captured. Try auto-scroll again."}}));
  EXPECT_EQ(h.finished.size(), 1u);
}

// The client is shutting down when Done comes: the finish fails before it is
// sent, the cancel still runs, and the empty temporary file goes.
TEST(ScrollFlow, DoneWhileTheClientShutsDown) {
  Harness h(script({"ready", "read", kStartReply, "hang"}));
  h.start();
  ScrollCaptureUi* ui = h.capturing();
  ASSERT_TRUE(ui);
  h.client->shutdown();
  ui->done_action();
  ASSERT_TRUE(h.ended());
  EXPECT_EQ(h.notes, (std::vector<Note>{{"Scroll Capture Failed", "The scroll capture produced no image"}}));
  EXPECT_FALSE(std::filesystem::exists(h.tree / ".marvokel-1.tmp.png"));
}

// The control model's auto-scroll requests, straight to the fake.
TEST(ScrollControls, AutoScrollRequestsAndTheirFailures) {
  Harness h(script({"ready", "read", "fail 1 NOT_CAPTURING Not in capture mode", "read",
                    R"(reply 2 {"autoScrolling":true})", "read", R"(reply 3 {"autoScrolling":false})", "hang"}));
  ScrollCaptureUi::Options options;
  options.client = h.client;
  options.notifier = [&](std::string_view title, std::string_view body) { h.notes.emplace_back(title, body); };
  ScrollCaptureUi ui(std::move(options));

  // No list at all: the notification, nothing sent.
  ui.toggle_auto_scroll();
  EXPECT_EQ(h.notes, (std::vector<Note>{{"Auto-scroll failed", "Could not identify the scroll capture controls"}}));

  // An empty list: no parameters; a second click while waiting is ignored.
  ui.set_window_ids(std::vector<std::int64_t>{});
  ui.toggle_auto_scroll();
  ui.toggle_auto_scroll();
  EXPECT_TRUE(ui.request_pending());
  ASSERT_TRUE(test::run_until([&] { return !ui.request_pending(); }));
  EXPECT_EQ(h.notes.back(), (Note{"Auto-scroll failed", "Not in capture mode"}));

  ui.set_window_ids(std::vector<std::int64_t>{41, 42});
  ui.toggle_auto_scroll();
  ASSERT_TRUE(test::run_until([&] { return !ui.request_pending(); }));
  EXPECT_FALSE(ui.auto_scrolling());  // only the daemon's event changes it

  ui.set_auto_scrolling(true);
  ui.toggle_auto_scroll();
  ASSERT_TRUE(test::run_until([&] { return !ui.request_pending(); }));

  EXPECT_EQ(h.fake.receivedMethods(),
            (std::vector<std::string>{"scroll-capture startAutoScroll", "scroll-capture startAutoScroll",
                                      "scroll-capture stopAutoScroll"}));
  const auto params = received_params(h.fake);
  EXPECT_TRUE(params[0].is_null());
  EXPECT_EQ(params[1].dump(), R"({"excludedWindowIds":[41,42]})");
  EXPECT_TRUE(params[2].is_null());
  EXPECT_EQ(h.notes.size(), 2u);
}

// A burst of frames during one slow decode decodes only the running one and the newest.
TEST(ScrollControls, ABurstOfPreviewsDecodesOnlyTheNewest) {
  test::qt_app();
  std::mutex mutex;
  std::condition_variable cv;
  bool release = false;
  std::vector<std::string> decoded;  // guarded by mutex
  ScrollCaptureUi::Options options;
  options.decoder = [&](const std::string& text, float, float) -> std::optional<FittedPreview> {
    std::unique_lock lock(mutex);
    decoded.push_back(text);
    cv.wait(lock, [&] { return release; });
    return FittedPreview{QImage(2, 2, QImage::Format_ARGB32), decoded.size(), 1};
  };
  ScrollCaptureUi ui(std::move(options));
  for (int i = 0; i < 10; ++i) ui.offer_preview("frame " + std::to_string(i));
  {
    std::lock_guard lock(mutex);
    release = true;
  }
  cv.notify_all();
  ASSERT_TRUE(test::run_until([&] { return !ui.decoding(); }));
  std::lock_guard lock(mutex);
  EXPECT_EQ(decoded, (std::vector<std::string>{"frame 0", "frame 9"}));
  ASSERT_TRUE(ui.preview());
  EXPECT_EQ(ui.preview()->id, 2u);

  // Cancelling: later previews are dropped.
  ui.mark_cancelling();
  ui.offer_preview("late");
  EXPECT_FALSE(ui.decoding());
  EXPECT_EQ(decoded.size(), 2u);
}

}  // namespace
}  // namespace marvokel::scroll
