// Generate Subtitles from the Subtitle tab of a shown editor window: the
// bundled whisper-cli hears the recording's microphone track (espeak-ng
// speech) with a random-weight model, the status runs through to idle,
// subtitle.json holds segments inside the recording's time with the typed
// prompt, and the panel then shows what was generated.
#include <filesystem>
#include <memory>

#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTest>

#include <fmt/format.h>

#include <gtest/gtest.h>

#include "app/config/SettingsConfig.h"
#include "app/video/subtitles/SubtitleData.h"
#include "app/video/transcription/Transcription.h"
#include "app/windows/video_editor/VideoEditorWindow.h"
#include "support/ScopedEnv.h"
#include "support/TempTree.h"
#include "support/TestDesktop.h"
#include "support/WhisperTestModel.h"

namespace marvokel::video_editor {
namespace {

namespace fs = std::filesystem;

TEST(TranscriptionWindow, GenerateInTheSubtitleTabWritesTheSubtitlesAndThePanelShowsThem) {
  test::TempTree tree;
  test::ScopedEnv config("MARVOKEL_CONFIG_DIR", (tree / "config").string());
  test::ScopedEnv offline(std::string(transcription::kModelUrlEnv), std::string("http://127.0.0.1:9/none"));
  std::optional<test::ScopedEnv> no_override(std::in_place, std::string(transcription::kWhisperPathEnv),
                                             std::nullopt);
  const fs::path program = transcription::whisper_binary_path();
  ASSERT_TRUE(fs::is_regular_file(program)) << "the build did not bundle whisper-cli";
  no_override.reset();
  ASSERT_TRUE(test::write_quick_whisper_wrapper(tree / "quick-whisper", program));
  test::ScopedEnv quick(std::string(transcription::kWhisperPathEnv), (tree / "quick-whisper").string());
  fs::create_directories(transcription::models_dir());
  ASSERT_TRUE(test::write_random_whisper_model(transcription::model_file_path("base")));

  // A grey recording with speech on its microphone track.
  const fs::path bundle = tree / "Talk.marvokel";
  fs::create_directories(bundle);
  ASSERT_TRUE(test::write_speech_track(bundle / "mic.m4a", "Hello there, subtitles."));
  QProcess ffmpeg;
  ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "color=c=gray:size=640x360:rate=30:duration=3",
                          "-c:v", "libx264", "-pix_fmt", "yuv420p",
                          QString::fromStdString((bundle / "recording.mov").string())});
  ASSERT_TRUE(ffmpeg.waitForFinished(30000));
  ASSERT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();

  test::ensureApplication();
  auto window = std::make_unique<VideoEditorWindow>(nullptr, bundle,
                                                    VideoEditorDocument::load_project(bundle, config::SettingsConfig{}));
  window->resize(1100, 700);
  window->show();
  ASSERT_TRUE(test::waitUntil([&] { return window->playback().preview_load_state() == 2; }, std::chrono::seconds(30)));
  ASSERT_TRUE(test::waitUntil([&] { return !window->playback().current_frame().isNull(); }, std::chrono::seconds(20)));

  const auto child = [&](const char* name) { return window->findChild<QWidget*>(name); };
  const auto shown = [&](const char* name) { return child(name) != nullptr && child(name)->isVisible(); };
  QTest::mouseClick(child("video-tab-subtitle"), Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return shown("subtitle-prompt") && shown("subtitle-generate"); }));
  auto* prompt = window->findChild<QLineEdit*>("subtitle-prompt");
  QTest::mouseClick(prompt, Qt::LeftButton);
  QTest::keyClicks(prompt, "Greetings");
  QTest::mouseClick(child("subtitle-generate"), Qt::LeftButton);
  EXPECT_TRUE(window->commands().transcription_status().running());
  ASSERT_TRUE(test::waitUntil([&] { return !window->commands().transcription_status().running(); }, std::chrono::seconds(100)));
  ASSERT_EQ(window->commands().transcription_status().phase, TranscriptionStatus::Phase::Idle)
      << window->commands().transcription_status().message;

  const auto data = subtitles::load_subtitle_file(bundle);
  ASSERT_TRUE(data.has_value());
  ASSERT_FALSE(data->segments.empty());
  for (const auto& segment : data->segments) {
    EXPECT_LE(0.0, segment.start);
    EXPECT_LE(segment.start, segment.end);
    EXPECT_LE(segment.end, 3.5);
  }
  EXPECT_EQ(data->meta.prompt, "Greetings");

  // The panel turns from the generate form to the generated subtitles.
  const QString summary = QString::fromStdString(
      fmt::format("{} segments · Generated with base model · Using custom prompt", data->segments.size()));
  const auto summary_shown = [&] {
    for (const QLabel* label : window->findChildren<QLabel*>())
      if (label->isVisible() && label->text() == summary) return true;
    return false;
  };
  EXPECT_TRUE(test::waitUntil(summary_shown)) << summary.toStdString();
  EXPECT_TRUE(shown("subtitle-edit-data"));
  EXPECT_TRUE(shown("subtitle-regenerate"));
  EXPECT_FALSE(shown("subtitle-generate"));
  fs::create_directories(MARVOKEL_ARTIFACTS_DIR);
  window->grab().save(QString(MARVOKEL_ARTIFACTS_DIR) + "/video-editor-generated-subtitles.png");
}

}  // namespace
}  // namespace marvokel::video_editor
