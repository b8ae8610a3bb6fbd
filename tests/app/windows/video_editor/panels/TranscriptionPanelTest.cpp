// What the Subtitle tab says about a transcription, through the live editor
// window: a model that cannot be downloaded is said in words with the models
// folder to copy, Generate and Regenerate show their progress, and a failed
// transcriber's log is shown by its end.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>

#include "app/video/transcription/Transcription.h"
#include "app/windows/video_editor/GatedTranscriber.h"
#include "app/windows/video_editor/panels/EditorWindowFixture.h"

namespace marvokel::video_editor {
namespace {

using namespace window_test;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

class TranscriptionPanelTest : public PanelsWindowTest {
 protected:
  void SetUp() override {
    PanelsWindowTest::SetUp();
    ASSERT_TRUE(test::make_media(bundle / "mic.m4a", "-f lavfi -i sine=f=300:r=48000:d=3 -ac 2 -c:a aac"));
  }

  // The text of the visible label of that id in the panel, once it shows.
  QString label_text(const char* id) {
    QLabel* label = nullptr;
    test::run_until([&] { return (label = find<QLabel>(window, id)) != nullptr; }, kLong);
    return label ? label->text() : QString();
  }

  // Waits until the button of that id says `text`, disabled, with the
  // spinner: a transcription runs and shows how far it is.
  ::testing::AssertionResult shows_progress(const char* id, const QString& text) {
    const auto says = [&] {
      auto* button = find<QAbstractButton>(window, id);
      return button && button->text() == text && !button->isEnabled() &&
             button->findChild<QWidget*>("video-panel-spinner") != nullptr;
    };
    if (test::run_until(says, kLong)) return ::testing::AssertionSuccess();
    auto* button = find<QAbstractButton>(window, id);
    return ::testing::AssertionFailure() << id << " says "
                                         << (button ? button->text().toStdString() : std::string("nothing"))
                                         << (button && button->isEnabled() ? ", enabled" : "");
  }
};

TEST_F(TranscriptionPanelTest, AModelThatCannotBeDownloadedSaysWhereToPutOne) {
  // A name that never resolves, as on a computer without a connection.
  test::ScopedEnv offline(std::string(transcription::kModelUrlEnv), std::string("http://models.invalid/whisper"));
  // A transcriber that writes nothing.
  const fs::path program = tree / "whisper";
  ASSERT_TRUE(files::write_new_file(program, "#!/bin/sh\nexit 0\n"));
  fs::permissions(program, fs::perms::owner_all);
  test::ScopedEnv transcriber(std::string(transcription::kWhisperPathEnv), program.string());
  open();
  show_tab("subtitle");
  click(find(window, "subtitle-generate"));
  ASSERT_TRUE(test::run_until(
      [&] { return window->commands().transcription_status().phase == TranscriptionStatus::Phase::Failed; }, kLong));

  const QString folder = QString::fromStdString(transcription::models_dir().string());
  const QString message = label_text("subtitle-generate-error");
  // The quoted words, then the cause and where a model put there by hand is found.
  EXPECT_TRUE(message.startsWith("the model could not be downloaded: ")) << message.toStdString();
  EXPECT_TRUE(message.endsWith(". Put ggml-base.bin in the models folder " + folder + " yourself, then try again"))
      << message.toStdString();

  // The folder as a field to copy from, and its Copy button.
  auto* field = find<QLineEdit>(window, "subtitle-models-folder");
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->text(), folder);
  EXPECT_TRUE(field->isReadOnly());
  QGuiApplication::clipboard()->clear();
  click(find(window, "subtitle-copy-models-folder"));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), folder);
  screenshot("subtitle-no-model");

  // With a model put there by hand the folder is no longer asked for.
  fs::create_directories(transcription::models_dir());
  ASSERT_TRUE(files::write_new_file(transcription::model_file_path("base"), "a model"));
  click(find(window, "subtitle-generate"));
  ASSERT_TRUE(test::run_until(
      [&] { return window->commands().transcription_status().phase == TranscriptionStatus::Phase::Failed; }, kLong));
  EXPECT_TRUE(label_text("subtitle-generate-error").startsWith("Whisper produced no transcript"));
  EXPECT_EQ(find(window, "subtitle-models-folder"), nullptr);
}

TEST_F(TranscriptionPanelTest, GenerateShowsItsProgressThenTheSubtitles) {
  fs::create_directories(transcription::models_dir());
  ASSERT_TRUE(files::write_new_file(transcription::model_file_path("base"), "a model"));
  test_support::GatedTranscriber transcriber(tree / "bin", "whisper_init: loading\nprogress = 30%\n", "", 0);
  transcriber.set_transcript(
      R"({"transcription": [{"offsets": {"from": 200, "to": 2600}, "text": " Hello from the microphone"}]})");
  open();
  show_tab("subtitle");
  auto* generate = find<QAbstractButton>(window, "subtitle-generate");
  ASSERT_NE(generate, nullptr);
  EXPECT_EQ(generate->text(), "Generate Subtitles");
  click(generate);

  // The transcriber's 30 % of the run's share, after the audio is prepared.
  ASSERT_TRUE(shows_progress("subtitle-generate", "Generating (39%)"));
  EXPECT_EQ(find(window, "subtitle-generate-error"), nullptr);
  screenshot("subtitle-generating");

  transcriber.release();
  // Done: the panel shows the subtitles the run made, with Regenerate in
  // place of Generate.
  ASSERT_TRUE(test::run_until([&] { return find(window, "subtitle-regenerate") != nullptr; }, kLong))
      << window->commands().transcription_status().message;
  EXPECT_EQ(find(window, "subtitle-generate"), nullptr);
  EXPECT_EQ(find(window, "subtitle-generate-error"), nullptr);
  EXPECT_EQ(window->subtitle_segment_count(), std::optional<std::size_t>(1));
  EXPECT_TRUE(fs::exists(bundle / "subtitle.json"));
}

TEST_F(TranscriptionPanelTest, RegenerateShowsItsProgressAndTheEndOfAFailedLog) {
  with_side_file("subtitle.json", R"({"segments": [{"start": 0, "end": 3, "text": "Kept"}],
    "meta": {"generatedAt": "2026-01-01T00:00:00+00:00", "language": "en", "model": "base"}})");
  fs::create_directories(transcription::models_dir());
  ASSERT_TRUE(files::write_new_file(transcription::model_file_path("base"), "a model"));
  // A long log, the progress, then the failure in its last lines.
  std::string log;
  for (int i = 0; i < 40; ++i) log += "whisper_model_load: tensor " + std::to_string(i) + " loaded\n";
  test_support::GatedTranscriber transcriber(tree / "bin", log + "progress = 50%\n",
                                             "whisper_full: input is too short\n\nerror: failed to process audio\n",
                                             3);
  open();
  show_tab("subtitle");
  click(find(window, "subtitle-regenerate"));

  // While it runs: the button says how far it is, with the spinner, and
  // cannot be pressed again.
  const auto regenerate = [&] { return find<QAbstractButton>(window, "subtitle-regenerate"); };
  ASSERT_TRUE(shows_progress("subtitle-regenerate", "Generating (55%)"));
  screenshot("subtitle-regenerating");

  transcriber.release();
  const QString message = label_text("subtitle-generate-error");
  EXPECT_EQ(message.toStdString(),
            "Whisper failed: whisper_model_load: tensor 39 loaded\nwhisper_full: input is too short\n"
            "error: failed to process audio");
  EXPECT_EQ(find(window, "subtitle-models-folder"), nullptr);
  ASSERT_NE(regenerate(), nullptr);
  EXPECT_TRUE(regenerate()->isEnabled());
  EXPECT_EQ(regenerate()->text(), "Regenerate");
  // The subtitles the recording had are still there.
  EXPECT_EQ(window->subtitle_segment_count(), std::optional<std::size_t>(1));
  screenshot("subtitle-regenerate-failed");
}

}  // namespace
}  // namespace marvokel::video_editor
