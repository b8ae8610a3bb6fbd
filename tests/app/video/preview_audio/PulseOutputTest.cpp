#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/video/preview_audio/AudioOutput.h"
#include "support/ScopedEnv.h"

namespace marvokel::preview_audio {
namespace {

// Runs against the test session's PulseAudio server (a null sink).
TEST(PulseOutput, PlaysASourceToItsEndAndSeeks) {
  auto output = open_default_output();
  ASSERT_TRUE(output) << output.error();
  auto sink = (*output)->create_sink();
  auto buffer = std::make_shared<const audio::PcmStore>(audio::PcmBuffer(2 * 4800, 1000));  // 100 ms
  sink->append(make_source_at(buffer, 0, buffer->size(), 0, 0));
  EXPECT_TRUE(sink->seek(0.05));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (sink->has_source() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();  // the output thread drains it
  EXPECT_FALSE(sink->has_source()) << "the stream pulled the whole source";
  EXPECT_FALSE(sink->seek(0)) << "nothing left to seek";
}

TEST(PulseOutput, NoServerIsAnError) {
  test::ScopedEnv server("PULSE_SERVER", "unix:/nonexistent/marvokel-test-socket");
  auto output = open_default_output();
  ASSERT_FALSE(output);
  EXPECT_FALSE(output.error().empty());
}

}  // namespace
}  // namespace marvokel::preview_audio
