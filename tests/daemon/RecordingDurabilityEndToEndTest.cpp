// Recordings survive every way the built daemon can end: "quit", end of
// input, SIGTERM and SIGINT finish the files; SIGKILL leaves a movie that
// plays; a disk that fills up is reported at once and keeps what was written.
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/files/FileIo.h"
#include "common/json/CutDocument.h"
#include "common/json/Json.h"
#include "common/process/ChildProcess.h"
#include "support/DaemonProcess.h"
#include "support/PrivateDisplay.h"
#include "support/RecordingScenery.h"
#include "support/ScreenRecorderRequests.h"
#include "support/TempTree.h"
#include "support/TestDesktop.h"

namespace marvokel::test {
namespace {

using json::Json;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A recording under way in the built daemon.
struct Recording {
  explicit Recording(const std::filesystem::path& folder) : movie(folder / "recording.mov") {
    daemon.expectReady();
    askedAt = Clock::now();
    daemon.write(screenRecorderRequest(
        "start", "start", {{"outputPath", movie.string()}, {"frameRate", 15}, {"keyboardEnabled", true}}));
    const Json started = replyTo(daemon, "start", events);
    EXPECT_EQ(started.value("success", false), true) << started.dump();
    startedAt = Clock::now();
  }

  // Until `length` of recording has passed: asks for the status (it must say
  // "recording") and takes in events meanwhile.
  void recordFor(std::chrono::milliseconds length) {
    int asked = 0;
    while (Clock::now() < startedAt + length) {
      const std::string id = "status-" + std::to_string(asked++);
      daemon.write(screenRecorderRequest(id, "status"));
      const Json status = replyTo(daemon, id, events);
      ASSERT_EQ(status["result"]["state"], "recording") << status.dump();
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(startedAt + length - Clock::now());
      if (auto line = daemon.readLine(std::clamp(left, 0ms, 200ms))) events.push_back(Json::parse(*line, nullptr, false));
    }
    EXPECT_EQ(event("screen-recorder:error"), nullptr) << "the recording ran without errors";
  }

  // Every line up to the end of the daemon's output.
  void readToTheEnd() {
    const auto deadline = Clock::now() + 20s;
    while (Clock::now() < deadline) {
      auto line = daemon.readLine(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
      if (!line) return;
      events.push_back(Json::parse(*line, nullptr, false));
      if (!stoppedAt && event("screen-recorder:stopped")) stoppedAt = Clock::now();
    }
    ADD_FAILURE() << "the daemon's output did not end";
  }

  const Json* event(const std::string& name) const {
    for (const Json& line : events) {
      if (line.is_object() && line.value("event", "") == name) return &line;
    }
    return nullptr;
  }

  std::filesystem::path movie;
  DaemonProcess daemon;
  std::vector<Json> events;
  Clock::time_point askedAt;    // the start was asked for
  Clock::time_point startedAt;  // its reply came
  std::optional<Clock::time_point> stoppedAt;  // "screen-recorder:stopped" came
};

double secondsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

// Decodes every frame; true when ffmpeg reads the file to its end.
bool plays(const std::filesystem::path& movie) {
  const ProgramResult decoded = runProgram({"ffmpeg", "-v", "error", "-i", movie.string(), "-f", "null", "-"});
  return decoded.code == 0;
}

unsigned modeOf(const std::filesystem::path& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

void expectPrivateSideFiles(const std::filesystem::path& folder) {
  for (const char* name : {"keys.json", "cursor.json"}) {
    ASSERT_TRUE(std::filesystem::exists(folder / name)) << name;
    EXPECT_EQ(modeOf(folder / name), 0600u) << name << " is readable by its owner only";
  }
}

enum class Ending { quitRequest, endOfInput, sigterm, sigint };

std::string endingName(const ::testing::TestParamInfo<Ending>& info) {
  switch (info.param) {
    case Ending::quitRequest: return "Quit";
    case Ending::endOfInput: return "EndOfInput";
    case Ending::sigterm: return "Sigterm";
    case Ending::sigint: return "Sigint";
  }
  return "Unknown";
}

class RecordingDurabilityEndToEnd : public ::testing::TestWithParam<Ending> {};

TEST_P(RecordingDurabilityEndToEnd, EndingTheDaemonFinishesTheRecordingFirst) {
  Motion motion;
  TempTree folder;
  Recording recording(folder.root());
  recording.recordFor(5s);

  const auto endedAt = Clock::now();
  switch (GetParam()) {
    case Ending::quitRequest:
      recording.daemon.write(R"({"id":"quit","module":"system","method":"quit"})" "\n");
      break;
    case Ending::endOfInput: recording.daemon.closeStdin(); break;
    case Ending::sigterm: recording.daemon.signal(SIGTERM); break;
    case Ending::sigint: recording.daemon.signal(SIGINT); break;
  }
  recording.readToTheEnd();
  const auto status = recording.daemon.waitExit(20s);
  ASSERT_TRUE(status) << "the daemon ends";
  EXPECT_TRUE(status->success());

  const Json* stopped = recording.event("screen-recorder:stopped");
  ASSERT_NE(stopped, nullptr) << "the recording was stopped before the end";
  ASSERT_TRUE(recording.stoppedAt);
  // What this side can tell of the recorded time: at least from the start's
  // reply to the end asked for, at most from the start asked for to the
  // recording's stop announced (a loaded machine stretches both ends).
  const double shortest = secondsBetween(recording.startedAt, endedAt);
  const double longest = secondsBetween(recording.askedAt, *recording.stoppedAt);
  EXPECT_EQ((*stopped)["data"]["outputPath"], recording.movie.string());

  const MovieProbe movie = probeMovie(recording.movie);
  ASSERT_TRUE(movie.read) << "ffprobe reads recording.mov";
  EXPECT_EQ(movie.codec, "h264");
  EXPECT_EQ(movie.majorBrand, "qt  ");
  EXPECT_GE(movie.duration, shortest - 0.5);
  EXPECT_LE(movie.duration, longest + 0.5);
  EXPECT_NEAR(movie.duration, (*stopped)["data"]["duration"].get<double>(), 0.1);
  EXPECT_TRUE(plays(recording.movie));

  expectPrivateSideFiles(folder.root());
  // The stop finished the side files: they are whole JSON documents.
  for (const char* name : {"keys.json", "cursor.json"}) {
    const auto text = files::read_file(folder.root() / name);
    ASSERT_TRUE(text) << name;
    EXPECT_FALSE(Json::parse(*text, nullptr, false).is_discarded()) << name << ": " << *text;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryWayOut, RecordingDurabilityEndToEnd,
                         ::testing::Values(Ending::quitRequest, Ending::endOfInput, Ending::sigterm, Ending::sigint),
                         endingName);

// Killed 6 s in, on a screen that moves and on one that stands still but for
// a clock ticking once a second: the movie holds all but the last second or
// two and plays, and the side files hold whole events up to the cut.
class RecordingDurabilityKilled : public ::testing::TestWithParam<bool> {};

TEST_P(RecordingDurabilityKilled, ADaemonKilledMidRecordingLeavesAMovieThatPlays) {
  PlayedPicture picture(GetParam() ? kMovingPicture : kTickingClock);
  TempTree folder;
  Recording recording(folder.root());
  recording.recordFor(6s);
  recording.daemon.signal(SIGKILL);
  ASSERT_TRUE(recording.daemon.waitExit(10s));
  ASSERT_TRUE(picture.running());

  const MovieProbe movie = probeMovie(recording.movie);
  ASSERT_TRUE(movie.read) << "ffprobe reads the movie of a killed daemon";
  EXPECT_EQ(movie.codec, "h264");
  EXPECT_EQ(movie.majorBrand, "qt  ");
  EXPECT_GE(movie.duration, 4.0) << "all but the last second or two";
  EXPECT_TRUE(plays(recording.movie));
  expectPrivateSideFiles(folder.root());
  for (const char* name : {"keys.json", "cursor.json"}) {
    const auto text = files::read_file(folder.root() / name);
    ASSERT_TRUE(text) << name;
    const auto mended = json::close_cut_document(*text);
    ASSERT_TRUE(mended) << name << " holds its head whole: " << *text;
    const auto parsed = json::parse_strict(*mended);
    ASSERT_TRUE(parsed) << name << ": " << parsed.error() << "\n" << *mended;
    EXPECT_TRUE((*parsed)["events"].is_array()) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Screen, RecordingDurabilityKilled, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Moving" : "StillWithAClock"; });

// A start never writes over an earlier recording, nor anywhere but where it
// was asked: a path holding a recording, a path cut short by a NUL and a
// relative path are refused, and every file of the earlier recording keeps
// its bytes.
TEST(RecordingDurabilityOutputPath, AStartLeavesAnEarlierRecordingAlone) {
  Motion motion;
  TempTree folder;
  std::map<std::string, std::string> earlier;
  {
    Recording recording(folder.root());
    recording.recordFor(2s);
    recording.daemon.write(screenRecorderRequest("stop", "stop"));
    const Json stopped = replyTo(recording.daemon, "stop", recording.events);
    ASSERT_EQ(stopped.value("success", false), true) << stopped.dump();
  }
  for (const auto& entry : std::filesystem::directory_iterator(folder.root())) {
    auto bytes = files::read_file(entry.path());
    ASSERT_TRUE(bytes) << entry.path();
    earlier[entry.path().filename().string()] = *bytes;
  }
  for (const char* name : {"recording.mov", "system.m4a", "keys.json", "cursor.json"})
    ASSERT_TRUE(earlier.contains(name)) << name << " of the earlier recording";

  DaemonProcess daemon;
  daemon.expectReady();
  std::vector<Json> events;
  const std::string movie = (folder.root() / "recording.mov").string();
  struct Case {
    std::string outputPath;
    std::string message;
  };
  const Case cases[] = {
      {movie, "outputPath already holds a recording: " + movie + " exists"},
      // A new movie name in the same folder would still write over the side files.
      {(folder.root() / "again.mov").string(),
       "outputPath already holds a recording: " + (folder.root() / "system.m4a").string() + " exists"},
      {(folder.root() / "new").string() + std::string(1, '\0') + "/recording.mov",
       "outputPath: invalid value: string \"" + (folder.root() / "new").string() +
           "\\u0000/recording.mov\", expected an absolute path"},
      {"recording.mov", R"(outputPath: invalid value: string "recording.mov", expected an absolute path)"},
  };
  int asked = 0;
  for (const auto& c : cases) {
    const std::string id = "again-" + std::to_string(asked++);
    daemon.write(screenRecorderRequest(
        id, "start", {{"outputPath", c.outputPath}, {"frameRate", 15}, {"keyboardEnabled", true}}));
    const Json reply = replyTo(daemon, id, events);
    EXPECT_EQ(reply.value("success", true), false) << reply.dump();
    EXPECT_EQ(reply["error"], (Json{{"code", "INVALID_PARAMS"}, {"message", c.message}})) << reply.dump();
  }
  daemon.write(screenRecorderRequest("status", "status"));
  EXPECT_EQ(replyTo(daemon, "status", events)["result"]["state"], "idle");

  std::map<std::string, std::string> after;
  for (const auto& entry : std::filesystem::directory_iterator(folder.root())) {
    auto bytes = files::read_file(entry.path());
    ASSERT_TRUE(bytes) << entry.path();
    after[entry.path().filename().string()] = *bytes;
  }
  EXPECT_TRUE(after == earlier) << "the earlier recording's files are untouched, and nothing was added";
  EXPECT_FALSE(std::filesystem::exists(folder.root() / "new"));
}

TEST(RecordingDurabilityFullDisk, AFullDiskIsReportedAtOnceAndTheMovieSoFarPlays) {
  TempTree scratch;
  SmallDisk disk(scratch / "small");
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a 20 MB tmpfs here (" << disk.error() << "); needs CAP_SYS_ADMIN";

  Motion motion;
  std::optional<Clock::time_point> fullAt;
  {
    Recording recording(scratch / "small");
    const auto noted = [&] {
      if (!fullAt && disk.full()) fullAt = Clock::now();
      return recording.event("screen-recorder:error") != nullptr;
    };
    const auto deadline = Clock::now() + 60s;
    while (Clock::now() < deadline && !noted()) {
      auto line = recording.daemon.readLine(100ms);
      if (line) recording.events.push_back(Json::parse(*line, nullptr, false));
    }
    const auto errorAt = Clock::now();
    const Json* error = recording.event("screen-recorder:error");
    ASSERT_TRUE(motion.running()) << "ffplay showed no moving picture to fill the disk with";
    ASSERT_NE(error, nullptr) << "no error event within a minute of recording into 20 MB";
    EXPECT_EQ((*error)["data"]["code"], "CAPTURE_ERROR") << error->dump();
    EXPECT_NE((*error)["data"]["message"].get<std::string>().find("No space left on device"), std::string::npos)
        << error->dump();
    ASSERT_TRUE(fullAt) << "the error came before the disk was seen full";
    // Within 2 s of the failure, plus the 100 ms this loop may take to look.
    EXPECT_LE(secondsBetween(*fullAt, errorAt), 2.1) << "reported within 2 s of the failure";

    // The recording stops by itself: "status" soon says idle.
    std::string state = "recording";
    for (int asked = 0; state != "idle" && Clock::now() < errorAt + 10s; ++asked) {
      const std::string id = "after-" + std::to_string(asked);
      recording.daemon.write(screenRecorderRequest(id, "status"));
      state = replyTo(recording.daemon, id, recording.events)["result"].value("state", "");
    }
    EXPECT_EQ(state, "idle");

    const MovieProbe movie = probeMovie(recording.movie);
    ASSERT_TRUE(movie.read) << "the movie up to the failure is readable";
    EXPECT_EQ(movie.codec, "h264");
    EXPECT_GT(movie.duration, 0.5);
    EXPECT_TRUE(plays(recording.movie));

    recording.daemon.write(R"({"id":"quit","module":"system","method":"quit"})" "\n");
    recording.readToTheEnd();
    const auto status = recording.daemon.waitExit(20s);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->success());
  }
}

}  // namespace
}  // namespace marvokel::test
