#pragma once

// A recording bundle as the app gets one: the built daemon records the test
// display (and the test sound server's output) into <folder>/<name>.marvokel.

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/DaemonProcess.h"
#include "support/ScreenRecorderRequests.h"
#include "support/TestDesktop.h"

namespace marvokel::test {

// What a person does during a recording: `act` once the daemon reports
// `at` seconds recorded.
struct DuringRecording {
  double at = 0;
  std::function<void()> act;
};

// How the recording ends: stopped, or its daemon killed (SIGKILL) as a crash
// would, its files left as they were.
enum class RecordingEnd { stopped, killed };

// Records about `seconds` of the display into a new bundle and returns its
// folder; the movie is "recording.mov", system audio "system.m4a", with the
// side files the daemon writes (cursor.json; keys.json when `params` has
// "keyboardEnabled"). `params` are added to the start request; `during` run
// in order as the recording reaches their times. Fails the test (empty path)
// when the daemon does not record. Waits on the recorded time the daemon
// reports, never on a sleep.
inline std::filesystem::path recordBundle(const std::filesystem::path& folder, const std::string& name,
                                          double seconds, const json::Json& params = json::Json::object(),
                                          std::vector<DuringRecording> during = {},
                                          RecordingEnd end = RecordingEnd::stopped) {
  const std::filesystem::path bundle = folder / (name + ".marvokel");
  std::filesystem::create_directories(bundle);
  DaemonProcess daemon;
  daemon.expectReady();
  std::vector<json::Json> events;
  json::Json start{{"outputPath", (bundle / "recording.mov").string()}, {"frameRate", 30}};
  for (const auto& [key, value] : params.items()) start[key] = value;
  daemon.write(screenRecorderRequest("start", "start", start));
  const json::Json started = replyTo(daemon, "start", events);
  if (started.value("success", false) != true) {
    ADD_FAILURE() << "the daemon did not start recording: " << started.dump();
    return {};
  }
  int asked = 0;
  const bool long_enough = waitUntil(
      [&] {
        const std::string id = "status-" + std::to_string(asked++);
        daemon.write(screenRecorderRequest(id, "status"));
        const double recorded = replyTo(daemon, id, events)["result"].value("duration", 0.0);
        while (!during.empty() && recorded >= during.front().at) {
          during.front().act();
          during.erase(during.begin());
        }
        return recorded >= seconds && during.empty();
      },
      std::chrono::seconds(static_cast<int>(seconds) + 30));
  if (end == RecordingEnd::killed) {
    daemon.signal(SIGKILL);
    if (!long_enough || !daemon.waitExit()) {
      ADD_FAILURE() << "the recording did not reach " << seconds << " s, or its daemon outlived the kill";
      return {};
    }
    return bundle;
  }
  daemon.write(screenRecorderRequest("stop", "stop"));
  const json::Json stopped = replyTo(daemon, "stop", events, std::chrono::seconds(60));
  if (!long_enough || stopped.value("success", false) != true) {
    ADD_FAILURE() << "the recording did not finish: " << stopped.dump();
    return {};
  }
  return bundle;
}

}  // namespace marvokel::test
