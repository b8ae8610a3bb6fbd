// Generate Subtitles in the editor: the transcriber must exist, the task
// relays the job's messages to the window in order, posts the final
// notification and reads the new subtitles back.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include <QTimer>

#include <gtest/gtest.h>

#include "app/video/project/ProjectPaths.h"
#include "app/video/subtitles/SubtitleData.h"
#include "app/video/transcription/Transcription.h"
#include "support/FakeDBusServices.h"
#include "support/QtWait.h"
#include "app/windows/video_editor/EditorFixture.h"

namespace marvokel::video_editor {
namespace {

namespace fs = std::filesystem;
using Phase = TranscriptionStatus::Phase;
using namespace transcription;

// A job the test releases step by step.
struct ScriptedJob {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<TranscriptionMessage> to_send;  // sent once released
  bool released = false;
  std::atomic<int> started{0};
  TranscriptionJob seen;

  VideoEditorCommands::TranscriptionRunner runner() {
    return [this](TranscriptionJob job) {
      ++started;
      std::unique_lock lock(mutex);
      seen = TranscriptionJob{job.model, job.recording, job.prompt, {}};
      changed.wait(lock, [&] { return released; });
      for (auto& message : to_send) (void)job.sender.send(message);
    };
  }
  void release() {
    std::lock_guard lock(mutex);
    released = true;
    changed.notify_all();
  }
};

class TranscriptionCommand : public ::testing::Test, protected test_support::EditorFixture {
 protected:
  fs::path program = tree / "whisper";
  test::FakeNotificationServer notifications;

  void SetUp() override {
    ASSERT_TRUE(notifications.registered()) << "needs the test desktop's session bus";
    std::ofstream(program) << "#!/bin/sh\n";
    fs::permissions(program, fs::perms::owner_all);
  }

  VideoEditorWindow& open_with(ScriptedJob& job) {
    auto& w = open(two_clips());
    w.commands().set_transcriber_lookup_for_tests([this] { return program; });
    w.commands().set_transcription_runner_for_tests(job.runner());
    return w;
  }

  bool shown(const QString& summary, const QString& body) {
    return test::run_until([&] {
      for (const auto& n : notifications.shown)
        if (n.summary == summary && n.body == body) return true;
      return false;
    });
  }
};

TEST_F(TranscriptionCommand, ProgressReachesTheWindowInOrderAndEndsIdle) {
  ScriptedJob job;
  job.to_send = {DownloadProgress{37}, DownloadProgress{100}, TranscribeProgress{5}, TranscribeProgress{62},
                 Finished{std::size_t{2}}};
  auto& w = open_with(job);
  w.commands().set_transcription_model("small");
  w.commands().start_transcription();
  EXPECT_EQ(w.commands().transcription_status().phase, Phase::Transcribing);
  EXPECT_EQ(w.commands().transcription_status().progress, 0);
  ASSERT_TRUE(test::run_until([&] { return job.started == 1; }));

  // Pressing again while it runs starts nothing; choosing a model is ignored.
  w.commands().start_transcription();
  w.commands().set_transcription_model("medium");
  EXPECT_EQ(w.commands().transcription_model(), "small");

  // Every status the window takes, in order.
  std::vector<std::pair<Phase, int>> statuses;
  QObject probe;
  auto* timer = new QTimer(&probe);
  QObject::connect(timer, &QTimer::timeout, [&] {
    const auto s = w.commands().transcription_status();
    const std::pair<Phase, int> now{s.phase, static_cast<int>(std::lround(s.progress * 100))};
    if (statuses.empty() || statuses.back() != now) statuses.push_back(now);
  });
  timer->start(0);
  job.release();
  ASSERT_TRUE(shown("Subtitles ready", "2 segments transcribed."));
  ASSERT_TRUE(test::run_until([&] { return w.commands().transcription_status().phase == Phase::Idle; }));
  timer->stop();
  EXPECT_EQ(job.started, 1);
  EXPECT_EQ(job.seen.model, "small");
  EXPECT_EQ(job.seen.recording, bundle);
  // Whatever the polling caught lies on the job's path, in its order.
  const std::vector<std::pair<Phase, int>> path{{Phase::Transcribing, 0}, {Phase::Downloading, 37},
                                                {Phase::Downloading, 100}, {Phase::Transcribing, 5},
                                                {Phase::Transcribing, 62}, {Phase::Idle, 0}};
  std::size_t at = 0;
  for (const auto& s : statuses) {
    while (at < path.size() && path[at] != s) ++at;
    EXPECT_LT(at, path.size()) << "unexpected status " << static_cast<int>(s.first) << " " << s.second;
  }
}

TEST_F(TranscriptionCommand, AFailureIsShownAndANewRunStartsAfresh) {
  ScriptedJob job;
  job.to_send = {DownloadProgress{40}, Finished{std::unexpected(std::string("Audio file not found"))}};
  job.release();
  auto& w = open_with(job);
  w.commands().start_transcription();
  ASSERT_TRUE(shown("Transcription failed", "Audio file not found"));
  ASSERT_TRUE(test::run_until([&] { return w.commands().transcription_status().phase == Phase::Failed; }));
  EXPECT_EQ(w.commands().transcription_status().message, "Audio file not found");

  w.commands().start_transcription();
  EXPECT_EQ(w.commands().transcription_status().phase, Phase::Transcribing);
  EXPECT_EQ(w.commands().transcription_status().progress, 0);
  ASSERT_TRUE(test::run_until([&] { return job.started == 2; }));
  ASSERT_TRUE(test::run_until([&] { return w.commands().transcription_status().phase == Phase::Failed; }));
}

TEST_F(TranscriptionCommand, OnlyAMissingTranscriberSaysItIsNotInstalled) {
  ScriptedJob job;
  job.release();
  job.to_send = {Finished{std::size_t{0}}};
  auto& w = open_with(job);

  // Removed: the notice, no job, the status as it was.
  fs::remove(program);
  w.commands().start_transcription();
  ASSERT_TRUE(shown("Whisper not installed", "The transcription engine is not bundled with this build."));
  EXPECT_EQ(w.commands().transcription_status().phase, Phase::Idle);
  EXPECT_EQ(job.started, 0);

  // A folder where the program should be is not a program either.
  fs::create_directories(program);
  w.commands().start_transcription();
  EXPECT_EQ(job.started, 0);
  ASSERT_TRUE(test::run_until([&] {
    return std::count_if(notifications.shown.begin(), notifications.shown.end(),
                         [](const auto& n) { return n.summary == "Whisper not installed"; }) == 2;
  }));
  fs::remove(program);

  // Back in place: it runs, and the notice is not posted again.
  std::ofstream(program) << "#!/bin/sh\n";
  const auto before = std::count_if(notifications.shown.begin(), notifications.shown.end(),
                                    [](const auto& n) { return n.summary == "Whisper not installed"; });
  w.commands().start_transcription();
  ASSERT_TRUE(test::run_until([&] { return job.started == 1; }));
  ASSERT_TRUE(shown("Subtitles ready", "0 segments transcribed."));
  const auto after = std::count_if(notifications.shown.begin(), notifications.shown.end(),
                                   [](const auto& n) { return n.summary == "Whisper not installed"; });
  EXPECT_EQ(after, before);
}

TEST_F(TranscriptionCommand, TheWindowGoneSkipsUpdatesButTheNotificationIsPosted) {
  ScriptedJob job;
  job.to_send = {TranscribeProgress{50}, Finished{std::size_t{3}}};
  auto& w = open_with(job);
  w.commands().start_transcription();
  ASSERT_TRUE(test::run_until([&] { return job.started == 1; }));
  window.reset();
  job.release();
  ASSERT_TRUE(shown("Subtitles ready", "3 segments transcribed."));
}

}  // namespace
}  // namespace marvokel::video_editor
