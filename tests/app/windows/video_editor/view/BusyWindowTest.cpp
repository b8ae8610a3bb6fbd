// The editor window answers while long work runs beside it, on one core (the
// test program keeps to one, as `taskset -c 0` runs a program): while a
// transcription waits for its transcriber, and while an export encodes. The
// user presses End and Home; the preview must show the frame of the new time
// while that work is still going, and the window's event loop never stalls.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include "app/windows/video_editor/GatedTranscriber.h"
#include "app/windows/video_editor/panels/EditorWindowFixture.h"
#include "app/windows/video_editor/view/PreviewArea.h"

namespace marvokel::video_editor {
namespace {

using namespace window_test;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

const QColor kRed(220, 30, 30), kBlue(30, 40, 220);

class BusyWindowTest : public PanelsWindowTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(QThread::idealThreadCount(), 1) << "this test runs on one core";
    PanelsWindowTest::SetUp();
    // 30 s of 720p: red for the first half, blue after; speech-like sound
    // on the microphone track.
    fs::remove(bundle / "recording.mov");
    ASSERT_TRUE(test::make_movie(bundle / "recording.mov",
                                 "color=c=0xdc1e1e:s=1280x720:r=30:d=30,"
                                 "drawbox=x=0:y=0:w=iw:h=ih:color=0x1e28dc:t=fill:enable='gte(t,15)'",
                                 "-c:v libx264 -preset ultrafast -pix_fmt yuv420p"));
    ASSERT_TRUE(test::make_media(bundle / "mic.m4a", "-f lavfi -i sine=f=300:r=48000:d=30 -ac 2 -c:a aac"));
  }

  // The colour in the middle of the preview as the window paints it.
  QColor preview_centre() {
    auto* preview = find<PreviewArea>(window, "video-editor-preview");
    if (!preview || preview->content() != PreviewContent::Frame) return {};
    const QImage shown = preview->grab().toImage();
    return shown.pixelColor(shown.width() / 2, shown.height() / 2);
  }

  // Presses `key` and waits until the preview shows `colour` while `busy`
  // still holds. The event loop's longest stall meanwhile goes to `stall`.
  bool answers(Qt::Key key, QColor colour, const std::function<bool()>& busy, qint64& stall) {
    QElapsedTimer since_tick;
    since_tick.start();
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
      stall = std::max(stall, since_tick.restart());
    });
    ticker.start(20);
    QTest::keyClick(window, key);
    bool shown = false;
    test::run_until([&] {
      shown = similar(preview_centre(), colour, 60);
      return shown || !busy();
    }, 30s);
    return shown && busy();
  }
};

TEST_F(BusyWindowTest, TheWindowAnswersWhileATranscriptionWaitsForItsTranscriber) {
  fs::create_directories(transcription::models_dir());
  ASSERT_TRUE(files::write_new_file(transcription::model_file_path("base"), "a model"));
  test_support::GatedTranscriber transcriber(tree / "bin", "whisper_init: loading\nprogress = 10%\n",
                                             "error: stopped by the test\n", 1);
  open();
  ASSERT_TRUE(test::run_until([&] { return similar(preview_centre(), kRed, 60); }, kLong));
  show_tab("subtitle");
  click(find(window, "subtitle-generate"));
  // The transcriber reported its progress: it runs, and holds.
  ASSERT_TRUE(test::run_until([&] { return window->commands().transcription_status().progress >= 0.2; }, kLong))
      << window->commands().transcription_status().message;
  const auto transcribing = [&] { return window->commands().transcription_status().running(); };

  qint64 stall = 0;
  EXPECT_TRUE(answers(Qt::Key_End, kBlue, transcribing, stall)) << "the preview did not follow End";
  EXPECT_TRUE(answers(Qt::Key_Home, kRed, transcribing, stall)) << "the preview did not follow Home";
  EXPECT_LT(stall, 3000) << "the window stopped answering for " << stall << " ms";
  screenshot("busy-transcribing");

  transcriber.release();
  ASSERT_TRUE(test::run_until([&] { return !transcribing(); }, kLong));
  EXPECT_EQ(window->commands().transcription_status().phase, TranscriptionStatus::Phase::Failed);
}

TEST_F(BusyWindowTest, TheWindowAnswersWhileAnExportEncodes) {
  open();
  ASSERT_TRUE(test::run_until([&] { return similar(preview_centre(), kRed, 60); }, kLong));
  start_export("busy.mp4");
  ASSERT_TRUE(test::run_until([&] { return window->exporting(); }, kLong));
  const auto exporting = [&] { return window->exporting(); };

  qint64 stall = 0;
  EXPECT_TRUE(answers(Qt::Key_End, kBlue, exporting, stall)) << "the preview did not follow End";
  EXPECT_TRUE(answers(Qt::Key_Home, kRed, exporting, stall)) << "the preview did not follow Home";
  EXPECT_LT(stall, 3000) << "the window stopped answering for " << stall << " ms";
  screenshot("busy-exporting");

  if (window->exporting()) click(find(window, "export-cancel"));
  ASSERT_TRUE(test::run_until([&] { return !window->exporting(); }, kLong));
}

}  // namespace
}  // namespace marvokel::video_editor
