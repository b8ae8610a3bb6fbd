#include "daemon/devices/MediaDevicesModule.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <numbers>
#include <thread>

#include "common/os/UniqueFd.h"
#include "daemon/platform/V4l2Cameras.h"
#include "support/LoggedErrors.h"
#include "support/PulseModule.h"
#include "support/QtApp.h"
#include "support/QtWait.h"
#include "support/RecordingLineWriter.h"
#include "support/ScopedEnv.h"
#include "support/StderrCapture.h"
#include "support/TempTree.h"
#include "support/TestDesktop.h"

namespace marvokel::daemon {
namespace {

using json::Json;
using protocol::AnyCodable;
using protocol::Params;

class FakeCameras final : public CameraEnumerator {
 public:
  explicit FakeCameras(std::vector<MediaDevice> devices) : devices_(std::move(devices)) {}
  std::vector<MediaDevice> cameras() override { return devices_; }

 private:
  std::vector<MediaDevice> devices_;
};

MediaDeviceDiscovery withCameras(std::vector<MediaDevice> cameras) {
  return MediaDeviceDiscovery(std::make_shared<FakeCameras>(std::move(cameras)));
}

std::vector<Json> parsed(const test::RecordingLineWriter& out) {
  std::vector<Json> lines;
  for (const auto& line : out.lines()) lines.push_back(json::parse_strict(line).value());
  return lines;
}

bool isLevel(const Json& line) { return line.value("event", "") == "media-devices:mic-level"; }

TEST(MediaDevicesKinds, KindsDecideWhatIsListed) {
  struct Case {
    const char* name;
    std::optional<Params> params;
    WantedKinds wanted;
  };
  const std::vector<Case> cases = {
      {"no params", std::nullopt, {true, true}},
      {"no kinds", Params{{"other", Json(1)}}, {true, true}},
      {"null kinds", Params{{"kinds", Json(nullptr)}}, {true, true}},
      {"empty", Params{{"kinds", Json::array()}}, {true, true}},
      {"camera", Params{{"kinds", Json::array({"camera"})}}, {false, true}},
      {"microphone", Params{{"kinds", Json::array({"microphone"})}}, {true, false}},
      {"both", Params{{"kinds", Json::array({"camera", "microphone"})}}, {true, true}},
  };
  for (const auto& c : cases) EXPECT_EQ(wantedKinds(c.params), c.wanted) << c.name;
}

TEST(MediaDevicesKinds, MembersOfKindsNotAskedForAreAbsent) {
  const MediaDeviceSnapshot snapshot{{{"mic", "Mic"}}, "mic", {}, std::nullopt};
  EXPECT_EQ(listResult(snapshot, {true, true}),
            (Json{{"microphones", Json::array({{{"id", "mic"}, {"label", "Mic"}}})},
                  {"defaultMicrophoneId", "mic"},
                  {"cameras", Json::array()}}));
  EXPECT_EQ(listResult(snapshot, {false, true}), (Json{{"cameras", Json::array()}}));
}

TEST(AudioLevel, LevelIsLinearInDecibelsFromMinusSixtyToFullScale) {
  struct Case {
    const char* name;
    std::vector<float> samples;
    unsigned channels;
    float level;
  };
  const std::vector<Case> cases = {
      {"silence", std::vector<float>(1024, 0.0f), 1, 0.0f},
      {"below -60 dBFS", std::vector<float>(1024, 0.0005f), 1, 0.0f},
      {"-30 dBFS", std::vector<float>(2048, 0.0316228f), 2, 0.5f},
      {"full scale", std::vector<float>(64, -1.0f), 2, 1.0f},
      // One loud channel of two: the mean runs over every sample of every channel.
      {"one channel of two", {1.0f, 0.0f, 1.0f, 0.0f}, 2, (20.0f * std::log10(std::sqrt(0.5f)) + 60.0f) / 60.0f},
  };
  for (const auto& c : cases) {
    const auto level = audioLevel(c.samples, c.channels);
    ASSERT_TRUE(level) << c.name;
    EXPECT_NEAR(*level, c.level, 1e-4) << c.name;
  }
  EXPECT_FALSE(audioLevel({}, 1));
  const std::vector<float> two{0.5f, 0.5f};
  EXPECT_FALSE(audioLevel(two, 0));
}

TEST(MediaDevicesLevels, PositiveLevelsAreThrottledAndZerosNeverAre) {
  test::RecordingLineWriter out;
  auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  MediaDevicesModule module(out, withCameras({}), [&] { return now; });
  const auto at = [&](int ms, float level) {
    now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1) + std::chrono::milliseconds(ms);
    module.emitLevel(level);
  };
  at(0, 0.5f);     // the first is never held back
  at(20, 0.6f);    // dropped
  at(49, 0.7f);    // dropped
  at(50, 0.8f);    // sent
  at(60, 0.0f);    // zeros always go, and restart the window
  at(100, 0.4f);   // dropped: 40 ms after the zero
  at(110, 0.3f);   // sent
  std::vector<double> levels;
  for (const auto& line : parsed(out)) {
    ASSERT_TRUE(isLevel(line)) << line.dump();
    levels.push_back(line["data"]["level"].get<double>());
  }
  ASSERT_EQ(levels.size(), 4u);
  EXPECT_NEAR(levels[0], 0.5, 1e-6);
  EXPECT_NEAR(levels[1], 0.8, 1e-6);
  EXPECT_EQ(levels[2], 0.0);
  EXPECT_NEAR(levels[3], 0.3, 1e-6);
}

TEST(V4l2Cameras, NodesThatAreNoCaptureDevicesAreLeftOut) {
  test::TempTree dev;
  // Names alike but no video devices: a plain file, and names that are not video<N>.
  dev.add({"video0", "video1x", "videoX", "v4l/by-id/"});
  EXPECT_TRUE(v4l2::listV4l2Cameras(dev.root().string()).empty());
  EXPECT_TRUE(v4l2::listV4l2Cameras((dev / "missing").string()).empty());

  // The system itself: on a machine without cameras, none and no default.
  if (v4l2::listV4l2Cameras().empty()) {
    const auto snapshot = MediaDeviceDiscovery().snapshot(false, true);
    EXPECT_TRUE(snapshot.cameras.empty());
    EXPECT_FALSE(snapshot.defaultCameraId);
  }
}

using test::PulseModule;

// Feeds a sine of the given RMS into a pipe source from a thread of its own.
class SineFeeder {
 public:
  SineFeeder(const std::filesystem::path& fifo, float rms) : thread_([this, fifo, rms] { run(fifo, rms); }) {}
  ~SineFeeder() {
    stop_ = true;
    thread_.join();
  }

 private:
  void run(const std::filesystem::path& fifo, float rms) {
    // The source holds the pipe open for reading and writing, so this open does not wait.
    os::UniqueFd fd(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd) return;
    const float amplitude = rms * std::numbers::sqrt2_v<float>;
    std::vector<float> block(480);  // 10 whole periods of 1 kHz at 48 kHz
    for (std::size_t i = 0; i < block.size(); ++i) {
      block[i] = amplitude * std::sin(2.0f * std::numbers::pi_v<float> * 1000.0f * static_cast<float>(i) / 48000.0f);
    }
    const auto* bytes = reinterpret_cast<const char*>(block.data());
    const std::size_t size = block.size() * sizeof(float);
    std::size_t offset = 0;
    while (!stop_) {
      pollfd p{fd.get(), POLLOUT, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const ssize_t written = ::write(fd.get(), bytes + offset, size - offset);
      if (written > 0) offset = (offset + static_cast<std::size_t>(written)) % size;
    }
  }

  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class MediaDevicesPulseTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::qt_app(); }

  Json call(const std::string& method, std::optional<Params> params, const std::string& id) {
    module.handle(method, params, id);
    Json answer;
    EXPECT_TRUE(test::run_until([&] {
      for (const auto& line : parsed(out)) {
        if (line.value("id", "") == id) {
          answer = line;
          return true;
        }
      }
      return false;
    }));
    return answer;
  }

  std::vector<double> levels() const {
    std::vector<double> values;
    for (const auto& line : parsed(out)) {
      if (isLevel(line)) values.push_back(line["data"]["level"].get<double>());
    }
    return values;
  }

  test::RecordingLineWriter out;
  MediaDevicesModule module{out, withCameras({{"/dev/v4l/by-id/usb-cam", "Test Camera"}})};
};

TEST_F(MediaDevicesPulseTest, ListsNonMonitorSourcesAsMicrophonesAndOnlyWhatIsAskedFor) {
  test::TempTree dir;
  PulseModule nullSource({"module-null-source", "source_name=marvokel_test_null", "description=Test-Null"});
  PulseModule pipe({"module-pipe-source", "source_name=marvokel_test_mic", "file=" + (dir / "mic.fifo").string(),
                    "format=float32le", "rate=48000", "channels=1", "source_properties=device.description=Test-Mic"});

  const Json all = call("list", std::nullopt, "l1")["result"];
  const Json microphones = all["microphones"];
  const auto listed = [&](const std::string& id) {
    return std::any_of(microphones.begin(), microphones.end(), [&](const Json& d) { return d["id"] == id; });
  };
  EXPECT_TRUE(listed("marvokel_test_null")) << all.dump();
  EXPECT_TRUE(listed("marvokel_test_mic")) << all.dump();
  EXPECT_FALSE(listed("marvokel_null.monitor")) << "a monitor is no microphone";
  for (const auto& device : microphones) {
    if (device["id"] == "marvokel_test_mic") {
      EXPECT_EQ(device["label"], "Test-Mic");
    }
  }
  EXPECT_EQ(all["cameras"], Json::array({{{"id", "/dev/v4l/by-id/usb-cam"}, {"label", "Test Camera"}}}));
  EXPECT_EQ(all["defaultCameraId"], "/dev/v4l/by-id/usb-cam");

  const Json cameras = call("list", Params{{"kinds", Json::array({"camera"})}}, "l2")["result"];
  EXPECT_EQ(cameras, (Json{{"cameras", all["cameras"]}, {"defaultCameraId", "/dev/v4l/by-id/usb-cam"}}));

  // A kind that is none of ours: refused at once.
  out.clear();
  module.handle("list", Params{{"kinds", Json::array({"speaker"})}}, "l3");
  EXPECT_EQ(out.single()["error"]["code"], "INVALID_PARAMS");
}

TEST_F(MediaDevicesPulseTest, NoCameraGivesAnEmptyListWithoutDefault) {
  MediaDevicesModule bare(out, withCameras({}));
  bare.handle("list", Params{{"kinds", Json::array({"camera"})}}, "c1");
  ASSERT_TRUE(test::run_until([&] { return !out.lines().empty(); }));
  EXPECT_EQ(out.single()["result"], (Json{{"cameras", Json::array()}}));
}

TEST_F(MediaDevicesPulseTest, MicTestMeasuresAVirtualMicrophoneAndEndsWithZero) {
  test::TempTree dir;
  // The source makes the pipe itself.
  const auto fifo = dir / "mic.fifo";
  PulseModule pipe({"module-pipe-source", "source_name=marvokel_test_mic", "file=" + fifo.string(),
                    "format=float32le", "rate=48000", "channels=1"});
  SineFeeder feeder(fifo, 0.1f);
  const double expected = (20.0 * std::log10(0.1) + 60.0) / 60.0;

  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(call("startMicTest", Params{{"deviceId", Json("marvokel_test_mic")}}, "m1"),
            (Json{{"id", "m1"}, {"success", true}, {"result", {{"running", true}}}}));
  ASSERT_TRUE(test::run_until([&] { return levels().size() >= 12; })) << levels().size();
  const auto elapsed = std::chrono::steady_clock::now() - started;

  const auto measured = levels();
  EXPECT_EQ(measured.front(), 0.0) << "the first event comes from the stop inside the start";
  // The stream's first chunk can begin before the sine does; the rest is steady.
  for (std::size_t i = 2; i < measured.size(); ++i) EXPECT_NEAR(measured[i], expected, 0.03) << i;
  const auto positive = std::count_if(measured.begin(), measured.end(), [](double l) { return l > 0; });
  EXPECT_LE(positive, elapsed / MediaDevicesModule::kLevelInterval + 1);

  out.clear();
  EXPECT_EQ(call("stopMicTest", std::nullopt, "m2")["result"], (Json{{"running", false}}));
  ASSERT_TRUE(test::run_until([&] { return !levels().empty(); }));
  int turns = 0;
  test::run_until([&] { return ++turns > 5; });
  // The answer first; levels measured before the stop may still follow it, and the zero ends them.
  const auto lines = parsed(out);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0]["id"], "m2");
  EXPECT_EQ(lines.back()["data"]["level"], 0.0);
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const Json& l) { return isLevel(l) && l["data"]["level"] == 0.0; }), 1);
}

TEST_F(MediaDevicesPulseTest, UnknownDeviceMeasuresTheDefaultAndStopWithoutTestSendsNothing) {
  out.clear();
  EXPECT_EQ(call("stopMicTest", std::nullopt, "s0")["result"], (Json{{"running", false}}));
  int turns = 0;
  test::run_until([&] { return ++turns > 5; });
  EXPECT_EQ(out.lines().size(), 1u);

  EXPECT_EQ(call("startMicTest", Params{{"deviceId", Json("no-such-microphone")}}, "s1")["result"],
            (Json{{"running", true}}));
  EXPECT_TRUE(module.audioLevelMonitor().isRunning());
  call("stopMicTest", std::nullopt, "s2");
  EXPECT_FALSE(module.audioLevelMonitor().isRunning());
}

TEST_F(MediaDevicesPulseTest, WithoutASoundServerTheTestFailsAndTheReasonGoesToStandardError) {
  test::TempTree dir;
  test::ScopedEnv server("PULSE_SERVER", "unix:" + (dir / "none.sock").string());
  test::AllowLoggedErrors no_server;
  test::StderrCapture errors;
  out.clear();
  module.handle("startMicTest", std::nullopt, "f1");
  const auto lines = parsed(out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], (Json{{"id", "f1"},
                            {"success", false},
                            {"error", {{"code", "MIC_TEST_ERROR"}, {"message", "Failed to start microphone monitoring"}}}}));
  EXPECT_NE(errors.text().find("AudioLevelMonitor: Failed to start engine: "), std::string::npos) << errors.text();

  const Json list = call("list", Params{{"kinds", Json::array({"microphone"})}}, "f2")["result"];
  EXPECT_EQ(list, (Json{{"microphones", Json::array()}}));
}

}  // namespace
}  // namespace marvokel::daemon
