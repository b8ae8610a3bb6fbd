// The scroll capture's pure pieces: event translation, the coalescing update
// queue, window placement, preview fitting, the window-id merge, the finish
// reply and the reading of the output.
#include <gtest/gtest.h>

#include <fstream>

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include "app/capture/scroll/PreviewFit.h"
#include "app/capture/scroll/ScrollCaptureSession.h"
#include "app/capture/scroll/ScrollCaptureUi.h"
#include "app/capture/scroll/ScrollEventTranslation.h"
#include "app/capture/scroll/ScrollMailbox.h"
#include "app/capture/scroll/ScrollPlacement.h"
#include "app/capture/scroll/ScrollWorkers.h"
#include "common/encoding/Base64.h"
#include "common/json/Json.h"
#include "support/QtApp.h"
#include "support/StderrCapture.h"
#include "support/TempTree.h"

namespace marvokel::scroll {
namespace {

using json::Json;

TEST(ScrollEventTranslation, TableOfEvents) {
  struct Case {
    const char* event;
    Json data;
    TranslatedEvent expected;
  };
  const std::string aligned = "The latest frame could not be aligned. You can save the captured portion.";
  const std::vector<Case> cases = {
      {"scroll-capture:done", Json(), ScrollCaptureEvent(Done{})},
      {"scroll-capture:cancelled", Json(), ScrollCaptureEvent(Cancelled{})},
      {"system:exit", Json(), ScrollCaptureEvent(Cancelled{})},
      {"scroll-capture:scroll-ended", Json{{"reason", "no-overlap"}}, ScrollCaptureEvent(ScrollEnded{aligned})},
      {"scroll-capture:scroll-ended", Json{{"reason", "capture-error"}, {"frameCount", 0}},
       ScrollCaptureEvent(ScrollEnded{"The first frame could not be captured. Try auto-scroll again."})},
      {"scroll-capture:scroll-ended", Json{{"reason", "capture-error"}, {"frameCount", 3}},
       ScrollCaptureEvent(ScrollEnded{"A frame could not be captured. You can save the captured portion."})},
      // 0.0 is not the integer 0.
      {"scroll-capture:scroll-ended", Json{{"reason", "capture-error"}, {"frameCount", 0.0}},
       ScrollCaptureEvent(ScrollEnded{"A frame could not be captured. You can save the captured portion."})},
      {"scroll-capture:scroll-ended", Json{{"reason", "input-error"}, {"frameCount", 0}},
       ScrollCaptureEvent(ScrollEnded{"Auto Scroll could not send input."})},
      {"scroll-capture:scroll-ended", Json{{"reason", "input-error"}},
       ScrollCaptureEvent(ScrollEnded{"Scrolling could not be continued. You can save the captured portion."})},
      // A page that stopped moving or a capture at its height limit ends scrolling quietly.
      {"scroll-capture:scroll-ended", Json{{"reason", "duplicate"}, {"frameCount", 9}}, std::monostate{}},
      {"scroll-capture:scroll-ended", Json{{"reason", "max-height"}, {"frameCount", 40}, {"estimatedHeight", 20100}},
       std::monostate{}},
      {"scroll-capture:scroll-ended", Json{{"reason", "tired"}}, std::monostate{}},
      {"scroll-capture:scroll-ended", Json{{"reason", 5}}, std::monostate{}},
      {"scroll-capture:frame", Json{{"preview", "AAAA"}}, ScrollCaptureUpdate(FrameUpdate{"AAAA"})},
      {"scroll-capture:frame", Json{{"preview", 7}}, std::monostate{}},
      {"scroll-capture:frame", Json(), std::monostate{}},
      {"scroll-capture:auto-scroll", Json{{"scrolling", true}}, ScrollCaptureUpdate(AutoScrollUpdate{true})},
      {"scroll-capture:auto-scroll", Json{{"scrolling", "true"}}, ScrollCaptureUpdate(AutoScrollUpdate{false})},
      {"scroll-capture:cursor", Json{{"outside", true}}, ScrollCaptureUpdate(CursorUpdate{true})},
      {"scroll-capture:cursor", Json{{"outside", 1}}, ScrollCaptureUpdate(CursorUpdate{false})},
      {"scroll-capture:started", Json{{"x", 1}}, std::monostate{}},
      {"screen-recorder:error", Json(), std::monostate{}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(translate_scroll_event(c.event, c.data), c.expected) << c.event << " " << c.data.dump();
  }
}

TEST(ScrollMailbox, UpdatesCoalesceByKindWhereTheyStand) {
  ScrollMailbox mailbox;
  int wakes = 0;
  mailbox.set_waker([&] { ++wakes; });
  mailbox.send_update(FrameUpdate{"first"});
  mailbox.send_update(AutoScrollUpdate{true});
  for (int i = 0; i < 10; ++i) mailbox.send_update(FrameUpdate{"frame " + std::to_string(i)});
  mailbox.send_update(CursorUpdate{true});
  mailbox.send_update(AutoScrollUpdate{false});
  EXPECT_EQ(wakes, 14);

  EXPECT_EQ(mailbox.take_update(), ScrollCaptureUpdate(FrameUpdate{"frame 9"}));
  EXPECT_EQ(mailbox.take_update(), ScrollCaptureUpdate(AutoScrollUpdate{false}));
  EXPECT_EQ(mailbox.take_update(), ScrollCaptureUpdate(CursorUpdate{true}));
  EXPECT_FALSE(mailbox.take_update());

  mailbox.close();
  mailbox.send_event(Done{});
  EXPECT_FALSE(mailbox.take_event());
  EXPECT_EQ(wakes, 14);
}

TEST(ScrollPlacement, SmallSelectionGetsAWidePromptAndTheBarBelowIt) {
  const QRectF frame(0, 0, 1440, 900);
  const auto p = place_scroll_windows(QRectF(600, 400, 100, 30), frame, frame);
  EXPECT_EQ(p.prompt, QRectF(500, 383, 300, 64));  // centred, 17 above the selection
  EXPECT_EQ(p.control_bar, QRectF(566, 383 + 64 + 16, 168, 52));
  EXPECT_EQ(p.preview, QRectF(716, 400, 240, 360));
  EXPECT_EQ(p.preview_offset, 0);
}

TEST(ScrollPlacement, NearTheEdgesTheWindowsGoToTheOtherSide) {
  const QRectF frame(0, 0, 1440, 900);
  // Less than 68 below the selection: the bar goes above it.
  auto bottom = place_scroll_windows(QRectF(600, 800, 100, 50), frame, frame);
  EXPECT_EQ(bottom.control_bar.y(), 800 - 68);
  // Less than 256 to the right: the preview goes left.
  auto right = place_scroll_windows(QRectF(1300, 100, 100, 100), frame, frame);
  EXPECT_EQ(right.preview, QRectF(1300 - 240 - 16, 100, 240, 360));
  // A selection larger than the prompt's minimum keeps its own size.
  auto large = place_scroll_windows(QRectF(100, 100, 500, 400), frame, frame);
  EXPECT_EQ(large.prompt, QRectF(100, 100, 500, 400));
}

TEST(ScrollPlacement, VisibleFrameOffsetsAreDisplayRelative) {
  const QRectF display(1440, 0, 1920, 1080);
  const QRectF visible(1440, 30, 1920, 1050);
  const auto p = place_scroll_windows(QRectF(1500, 100, 400, 300), display, visible);
  EXPECT_EQ(p.preview, QRectF(476, 100, 240, 360));
  EXPECT_EQ(p.control_bar, QRectF(176, 416, 168, 52));
  EXPECT_EQ(p.prompt, QRectF(60, 100, 400, 300));
  EXPECT_EQ(p.preview_offset, 0);
  // A selection above the preview's clamped top shows as a negative offset.
  const auto high = place_scroll_windows(QRectF(1500, 800, 400, 200), display, visible);
  EXPECT_EQ(high.preview.y(), 30 + 1050 - 360);
  EXPECT_EQ(high.preview_offset, 800 - (0 + high.preview.y()));
}

std::string png_base64(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return encoding::base64_encode(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())));
}

QImage bands(QSize size, std::vector<std::pair<QRect, QColor>> fills) {
  QImage image(size, QImage::Format_RGBA8888);
  image.fill(Qt::black);
  QPainter painter(&image);
  for (const auto& [rect, color] : fills) painter.fillRect(rect, color);
  return image;
}

TEST(PreviewFit, TallPictureShowsItsBottom) {
  // The bottom 1500 rows are blue: exactly what a 480 x 720 crop keeps.
  const QImage tall = bands({1000, 6000}, {{QRect(0, 0, 1000, 4500), Qt::red}, {QRect(0, 4500, 1000, 1500), Qt::blue}});
  const auto fitted = decode_and_fit(png_base64(tall), 240, 360);
  ASSERT_TRUE(fitted);
  EXPECT_FLOAT_EQ(fitted->height, 360);
  EXPECT_EQ(fitted->image.size(), QSize(480, 720));
  EXPECT_EQ(fitted->image.format(), QImage::Format_ARGB32);
  for (QPoint at : {QPoint(0, 0), QPoint(479, 719), QPoint(240, 1)}) EXPECT_EQ(fitted->image.pixel(at), qRgb(0, 0, 255));
  // BGRA in memory.
  const uchar* first = fitted->image.constBits();
  EXPECT_EQ(first[0], 255);
  EXPECT_EQ(first[2], 0);
}

TEST(PreviewFit, WidePicturesKeepTheirWholeWidthOrTheirCentre) {
  const QImage short_wide = bands({1000, 200}, {{QRect(0, 0, 500, 200), Qt::green}, {QRect(500, 0, 500, 200), Qt::red}});
  const auto whole = decode_and_fit(png_base64(short_wide), 240, 360);
  ASSERT_TRUE(whole);
  EXPECT_FLOAT_EQ(whole->height, 48);
  EXPECT_EQ(whole->image.size(), QSize(480, 96));
  EXPECT_EQ(whole->image.pixel(2, 48), qRgb(0, 255, 0));
  EXPECT_EQ(whole->image.pixel(477, 48), qRgb(255, 0, 0));

  // 5000 x 100 at 240 points: 480 x 10 pixels from the centre 4800 columns.
  const QImage very_wide = bands({5000, 100}, {{QRect(0, 0, 100, 100), Qt::red},
                                               {QRect(100, 0, 4800, 100), Qt::green},
                                               {QRect(4900, 0, 100, 100), Qt::red}});
  const auto centre = decode_and_fit(png_base64(very_wide), 240, 360);
  ASSERT_TRUE(centre);
  EXPECT_EQ(centre->image.size(), QSize(480, 10));
  EXPECT_EQ(centre->image.pixel(0, 5), qRgb(0, 255, 0));
  EXPECT_EQ(centre->image.pixel(479, 5), qRgb(0, 255, 0));
  EXPECT_NE(whole->id, centre->id);
}

TEST(PreviewFit, NoLimitWhenTheMaximumIsNotANumber) {
  const auto fitted = decode_and_fit(png_base64(bands({100, 1000}, {})), 50, std::nanf(""));
  ASSERT_TRUE(fitted);
  EXPECT_FLOAT_EQ(fitted->height, 500);
  EXPECT_EQ(fitted->image.size(), QSize(100, 1000));
}

TEST(PreviewFit, UndecodableInputGivesNothing) {
  const std::string good = png_base64(bands({10, 10}, {}));
  EXPECT_FALSE(decode_and_fit("not base64!", 240, 360));
  EXPECT_FALSE(decode_and_fit(encoding::base64_encode(std::vector<std::uint8_t>{1, 2, 3, 4}), 240, 360));
  EXPECT_FALSE(decode_and_fit(good, 0, 360));
  EXPECT_FALSE(decode_and_fit(good, 240, 0));
  EXPECT_TRUE(decode_and_fit(good, 240, 360));
}

TEST(ScrollCaptureUi, AddingWindowIdsKeepsOnlyAValidList) {
  test::qt_app();
  struct Case {
    std::optional<std::vector<std::int64_t>> start;
    std::vector<std::int64_t> added;
    std::optional<std::vector<std::int64_t>> expected;
  };
  const std::vector<std::int64_t> base{11, 12, 13};
  const std::vector<Case> cases = {
      {base, {21, 22}, std::vector<std::int64_t>{11, 12, 13, 21, 22}},
      {base, {}, std::nullopt},
      {base, {0}, std::nullopt},
      {base, {-4}, std::nullopt},
      {base, {7, 7}, std::nullopt},
      {base, {12}, std::nullopt},
      {std::nullopt, {21}, std::nullopt},
      {std::vector<std::int64_t>{}, {21}, std::vector<std::int64_t>{21}},
  };
  for (const Case& c : cases) {
    ScrollCaptureUi ui({});
    ui.set_window_ids(c.start);
    ui.add_window_ids(c.added);
    EXPECT_EQ(ui.window_ids(), c.expected);
  }
}

TEST(ScrollCaptureUi, PhasesFollowTheButtonsAndTheFlow) {
  test::qt_app();
  std::vector<ScrollCaptureEvent> sent;
  ScrollCaptureUi::Options options;
  options.action_sender = [&](ScrollCaptureEvent e) { sent.push_back(e); };
  ScrollCaptureUi ui(std::move(options));

  ui.mark_retry();  // only from finishing
  EXPECT_EQ(ui.phase(), ScrollPhase::Capturing);
  ui.done_action();
  ui.done_action();  // ignored while finishing
  EXPECT_EQ(ui.phase(), ScrollPhase::Finishing);
  ui.mark_retry();
  EXPECT_EQ(ui.phase(), ScrollPhase::Retry);
  ui.mark_finishing();  // only from capturing
  EXPECT_EQ(ui.phase(), ScrollPhase::Retry);
  ui.done_action();  // a retry
  ui.cancel_action();
  ui.cancel_action();
  ui.done_action();
  EXPECT_EQ(ui.phase(), ScrollPhase::Cancelling);
  EXPECT_EQ(sent, (std::vector<ScrollCaptureEvent>{Done{}, Done{}, Cancelled{}}));

  ui.set_auto_scrolling(true);
  ui.set_cursor_outside(true);
  ui.set_auto_scrolling(false);
  EXPECT_FALSE(ui.cursor_outside());
}

TEST(ScrollSettings, SpeedAndMaximumHeight) {
  EXPECT_EQ(speed_from_setting("slow"), ScrollSpeed::Slow);
  EXPECT_EQ(speed_from_setting("fast"), ScrollSpeed::Fast);
  EXPECT_EQ(speed_from_setting("Fast"), ScrollSpeed::Medium);
  EXPECT_EQ(speed_from_setting(""), ScrollSpeed::Medium);
  EXPECT_EQ(max_height_from_setting(20000), 20000);
  EXPECT_EQ(max_height_from_setting(2.5), 3);
  EXPECT_EQ(max_height_from_setting(0.4), 1);
  EXPECT_EQ(max_height_from_setting(-7), 1);
  EXPECT_EQ(max_height_from_setting(1e12), 2147483647);
  EXPECT_EQ(max_height_from_setting(std::nan("")), 1);

  daemon::CaptureRect area{10, 20, 300, 400, 2.0, 0, -5, 77};
  const Json params = scroll_start_params(area, {"", "", ScrollSpeed::Fast, 1234});
  EXPECT_EQ(params.dump(),
            R"({"x":10,"y":20,"width":300,"height":400,"scaleFactor":2.0,"displayOriginX":0,"displayOriginY":-5,)"
            R"("displayId":77,"autoScrollSpeed":"fast","maxHeight":1234,"nativeControls":false,"boundaryOnly":true})");
}

TEST(ScrollFinishReply, EveryFieldIsRequired) {
  const Json good{{"success", true}, {"outputPath", "/x.png"}, {"width", 10}, {"height", 20}, {"frameCount", 2}};
  auto read = read_finish_result(good);
  ASSERT_TRUE(read);
  EXPECT_TRUE(read->success);
  for (const char* key : {"success", "outputPath", "width", "height", "frameCount"}) {
    Json missing = good;
    missing.erase(key);
    EXPECT_FALSE(read_finish_result(missing)) << key;
  }
  Json wrong = good;
  wrong["success"] = 1;
  EXPECT_FALSE(read_finish_result(wrong));
  EXPECT_FALSE(read_finish_result(Json::array()));
}

void write_file(const std::filesystem::path& path, std::string_view text) { std::ofstream(path) << text; }

TEST(ScrollOutput, FirstMatchingRuleWins) {
  test::TempTree tree;
  const auto dest = tree / "Screenshot.png";
  const auto temp = tree / ".marvokel-1.tmp.png";
  std::vector<std::tuple<std::filesystem::path, std::filesystem::path, std::string>> inspected;
  CaptureInspector inspect = [&](const std::filesystem::path& t, const std::filesystem::path& d, std::string_view m)
      -> std::expected<std::filesystem::path, std::string> {
    inspected.emplace_back(t, d, std::string(m));
    return d;
  };
  const auto failed = daemon::DaemonError::rpc({"STITCH_ERROR", "Failed to stitch frames"});

  // Discard removes the temporary file and shows nothing, error or not.
  write_file(temp, "data");
  auto out = read_scroll_output({true, failed, dest, temp, true}, inspect);
  EXPECT_EQ(out, ScrollOutput(std::nullopt));
  EXPECT_FALSE(std::filesystem::exists(temp));
  {
    test::StderrCapture err;
    EXPECT_EQ(read_scroll_output({false, {}, dest, temp, true}, inspect), ScrollOutput(std::nullopt));
    EXPECT_EQ(err.text(), "");  // already gone: nothing logged
  }

  EXPECT_EQ(read_scroll_output({false, {}, dest, std::nullopt, false}, inspect), ScrollOutput(std::nullopt));
  EXPECT_EQ(read_scroll_output({true, failed, dest, std::nullopt, false}, inspect).error(), "Failed to stitch frames");

  write_file(temp, "data");
  EXPECT_EQ(read_scroll_output({true, failed, dest, temp, false}, inspect).error(),
            "Failed to stitch frames. Capture data is available at " + temp.string());
  EXPECT_TRUE(std::filesystem::exists(temp));

  write_file(temp, "");
  EXPECT_EQ(read_scroll_output({true, failed, dest, temp, false}, inspect).error(), std::string(kNoImage));
  EXPECT_FALSE(std::filesystem::exists(temp));

  EXPECT_EQ(read_scroll_output({true, failed, dest, tree / "missing.png", false}, inspect).error(),
            "Failed to stitch frames. Capture data may be available at " + (tree / "missing.png").string());

  EXPECT_EQ(read_scroll_output({true, {}, dest, std::nullopt, false}, inspect).error(), std::string(kNoTemporaryImage));
  EXPECT_TRUE(inspected.empty());

  write_file(temp, "png");
  EXPECT_EQ(read_scroll_output({true, {}, dest, temp, false}, inspect), ScrollOutput(std::optional(dest)));
  ASSERT_EQ(inspected.size(), 1u);
  EXPECT_EQ(inspected[0], std::make_tuple(temp, dest, std::string(kNoImage)));
}

}  // namespace
}  // namespace marvokel::scroll
