// Capture generations against the scripted fake daemon: when a frozen screen
// may be released, in which order freezes run, and what the freeze job
// answers when a release, the freeze or the icon hiding fails.
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include "app/util/JobPool.h"
#include "app/capture/CaptureGenerations.h"
#include "app/capture/FreezeJob.h"
#include "app/capture/FreezeRequests.h"
#include "app/capture/CaptureFixture.h"
#include "support/LoggedErrors.h"
#include "support/StderrCapture.h"

namespace marvokel::capture {
namespace {

using test_support::CaptureFixture;
using Lines = std::vector<std::string>;
using namespace std::chrono_literals;

const std::string kRelease = "freeze-screen release";
const std::string kFreeze = "freeze-screen freeze";

// True when the future has not become ready within a short while: the call
// it stands for is still waiting.
template <typename T>
bool still_waiting(std::future<T>& future) {
  return future.wait_for(std::chrono::milliseconds(100)) == std::future_status::timeout;
}

TEST(CaptureGenerations, AReservationHoldsTheReleaseUntilItIsDropped) {
  CaptureFixture f("ready\nserve\n");
  ASSERT_TRUE(f.client->ensure_started());
  auto generations = f.generations();
  const auto g = generations->issue();
  generations->finish_freeze(g, false);
  auto guard = generations->reserve();
  EXPECT_EQ(guard->generation(), g);
  EXPECT_EQ(generations->reservations(g), 1u);

  auto release = std::async(std::launch::async, [&] { return generations->release_when_done(*f.client, g); });
  EXPECT_TRUE(still_waiting(release));
  EXPECT_EQ(f.methods(), Lines{});

  guard.reset();
  ASSERT_EQ(release.wait_for(10s), std::future_status::ready);
  EXPECT_TRUE(release.get());
  EXPECT_EQ(f.methods(), Lines{kRelease});
  EXPECT_EQ(generations->released(), g);
  EXPECT_EQ(generations->frozen(), std::nullopt);
  EXPECT_EQ(generations->reservations(g), 0u);

  // Released once: a second release of the same generation sends nothing.
  EXPECT_TRUE(generations->release_when_done(*f.client, g));
  EXPECT_EQ(f.methods(), Lines{kRelease});
}

TEST(CaptureGenerations, ReleasesThatNeedNoRequestSucceedAtOnce) {
  CaptureFixture f("ready\nserve\n");
  auto generations = f.generations();
  // Generation 0 is no generation; nothing runs yet either.
  EXPECT_TRUE(generations->release_when_done(*f.client, 0));
  // No daemon runs: nothing can be frozen.
  const auto g1 = generations->issue();
  generations->finish_freeze(g1, false);
  EXPECT_TRUE(generations->release_when_done(*f.client, g1));
  EXPECT_EQ(generations->released(), g1);
  EXPECT_EQ(f.fake.starts().size(), 0u);

  // A newer generation owns the freeze: the older one's release is a no-op.
  ASSERT_TRUE(f.client->ensure_started());
  const auto g2 = generations->issue();
  const auto g3 = generations->issue();
  generations->finish_freeze(g2, false);
  generations->finish_freeze(g3, false);
  EXPECT_TRUE(generations->release_when_done(*f.client, g2));
  EXPECT_EQ(f.methods(), Lines{});
  EXPECT_EQ(generations->frozen(), g3);
}

TEST(CaptureGenerations, AFailedReleaseIsLoggedAndLeavesTheFreezeInForce) {
  test::AllowLoggedErrors expected_errors;
  CaptureFixture f("ready\nread\nfail 1 CAPTURE_FAILED display gone\nhang\n");
  ASSERT_TRUE(f.client->ensure_started());
  auto generations = f.generations();
  const auto g = generations->issue();
  generations->finish_freeze(g, false);
  marvokel::test::StderrCapture log;
  EXPECT_FALSE(generations->release_when_done(*f.client, g));
  EXPECT_NE(log.text().find("[freeze] failed to release the frozen displays: display gone"), std::string::npos)
      << log.text();
  EXPECT_EQ(generations->released(), 0u);
  EXPECT_EQ(generations->frozen(), g);
}

TEST(CaptureGenerations, FreezeStepsRunInGenerationOrderAfterOlderReservationsEnd) {
  CaptureFixture f("ready\nserve\n");
  auto generations = f.generations();
  const auto g1 = generations->issue();
  auto guard = generations->reserve();  // a capture of g1 will cut from its frames
  const auto g2 = generations->issue();
  auto turn = std::async(std::launch::async, [&] { generations->wait_turn(g2); });
  EXPECT_TRUE(still_waiting(turn));
  generations->finish_freeze(g1, false);
  EXPECT_TRUE(still_waiting(turn));  // processed, but still reserved
  guard.reset();
  EXPECT_EQ(turn.wait_for(10s), std::future_status::ready);
}

TEST(CaptureGenerations, IsFrozenForAnswersForTheGuardsGenerationOnceItsFreezeStepRan) {
  CaptureFixture f("ready\nserve\n");
  auto generations = f.generations();
  EXPECT_FALSE(generations->is_frozen_for(nullptr));

  const auto g1 = generations->issue();
  auto guard1 = generations->reserve();
  auto answer = std::async(std::launch::async, [&] { return generations->is_frozen_for(guard1); });
  EXPECT_TRUE(still_waiting(answer));
  generations->finish_freeze(g1, false);
  EXPECT_TRUE(answer.get());

  const auto g2 = generations->issue();
  auto guard2 = generations->reserve();
  generations->finish_freeze(g2, true);  // the freeze failed: captures go live
  EXPECT_FALSE(generations->is_frozen_for(guard2));
  EXPECT_FALSE(generations->is_frozen_for(guard1));
}

struct FreezeAnswer {
  std::string script_reply;
  std::optional<std::string> error;
};

TEST(FreezeRequest, OnlyFrozenTrueCountsAsFrozen) {
  const std::vector<FreezeAnswer> cases = {
      {"reply 1 {\"frozen\":true}", std::nullopt},
      {"reply 1 {\"frozen\":false}", "Screen freezing is unavailable"},
      {"reply 1 {}", "Screen freezing is unavailable"},
      {"reply 1 {\"frozen\":\"true\"}", "Screen freezing is unavailable"},
      {"reply 1 {\"frozen\":1}", "Screen freezing is unavailable"},
      {"fail 1 CAPTURE_FAILED Screen capture permission is missing", "Screen capture permission is missing"},
  };
  for (const auto& c : cases) {
    CaptureFixture f("ready\nread\n" + c.script_reply + "\nhang\n");
    EXPECT_EQ(freeze_request(*f.client), c.error) << c.script_reply;
    // Asked with an empty object: the Space-key watch is never requested.
    const auto received = f.fake.received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_NE(received[0].find(R"("method":"freeze","params":{})"), std::string::npos) << received[0];
  }
}

TEST(FreezeJob, ReleasesThePreviousGenerationFirstThenFreezes) {
  CaptureFixture f("ready\nread\nreply 1 {}\nread\nreply 2 {\"frozen\":true}\nhang\n");
  ASSERT_TRUE(f.client->ensure_started());
  auto generations = f.generations();
  const auto g1 = generations->issue();
  generations->finish_freeze(g1, false);
  const auto g2 = generations->issue();
  auto result = freeze_screen(g1, state::handles(f.context), g2, nullptr).result();
  EXPECT_EQ(result.error, std::nullopt);
  EXPECT_TRUE(result.released);
  EXPECT_EQ(f.methods(), (Lines{kRelease, kFreeze}));
  EXPECT_EQ(generations->processed(), g2);
  EXPECT_EQ(generations->frozen(), g2);
}

TEST(FreezeJob, FailuresAnswerWhetherAnythingStayedFrozen) {
  test::AllowLoggedErrors expected_errors;
  struct Case {
    const char* name;
    std::string script;
    bool with_previous;
    std::optional<std::string> hiding_error;
    std::optional<std::string> error;
    bool released;
    Lines methods;
  };
  const std::vector<Case> cases = {
      {"previous release fails", "read\nfail 1 CAPTURE_FAILED busy\nhang", true, std::nullopt,
       "Could not release the frozen screen", false, {kRelease}},
      {"freeze unavailable, release of g succeeds", "read\nreply 1 {\"frozen\":false}\nread\nreply 2 {}\nhang", false,
       std::nullopt, "Screen freezing is unavailable", true, {kFreeze, kRelease}},
      {"freeze unavailable, release of g fails",
       "read\nreply 1 {\"frozen\":false}\nread\nfail 2 CAPTURE_FAILED busy\nhang", false, std::nullopt,
       "Screen freezing is unavailable", false, {kFreeze, kRelease}},
      {"icon hiding failed: no freeze", "read\nreply 1 {}\nhang", false, "Could not hide desktop icons",
       "Could not hide desktop icons", true, {kRelease}},
  };
  for (const auto& c : cases) {
    CaptureFixture f("ready\n" + c.script + "\n");
    ASSERT_TRUE(f.client->ensure_started());
    auto generations = f.generations();
    std::optional<std::uint64_t> previous;
    if (c.with_previous) {
      previous = generations->issue();
      generations->finish_freeze(*previous, false);
    }
    const auto g = generations->issue();
    IconHiddenReceiver receiver;
    if (c.hiding_error) {
      auto [sender, signal] = make_icon_hidden_signal();
      sender.send(IconHiddenMessage{*c.hiding_error});
      receiver = signal;
    }
    auto result = freeze_screen(previous, state::handles(f.context), g, receiver).result();
    EXPECT_EQ(result.error, c.error) << c.name;
    EXPECT_EQ(result.released, c.released) << c.name;
    EXPECT_EQ(result.hiding_error, c.hiding_error) << c.name;
    EXPECT_EQ(f.methods(), c.methods) << c.name;
    EXPECT_EQ(generations->processed(), g) << c.name;
    EXPECT_EQ(generations->frozen(), std::nullopt) << c.name;
  }
}

TEST(FreezeJob, WaitsForTheIconsAndASilentlyDroppedSignalLetsItFreeze) {
  CaptureFixture f("ready\nread\nreply 1 {\"frozen\":true}\nhang\n");
  ASSERT_TRUE(f.client->ensure_started());
  auto generations = f.generations();
  const auto g = generations->issue();
  auto [sender, receiver] = make_icon_hidden_signal();
  auto job = freeze_screen(std::nullopt, state::handles(f.context), g, receiver);
  receiver.reset();
  EXPECT_FALSE(job.isFinished());
  EXPECT_EQ(f.methods(), Lines{});
  { auto dropped = std::move(sender); }
  auto result = job.result();
  EXPECT_EQ(result.error, std::nullopt);
  EXPECT_EQ(f.methods(), Lines{kFreeze});
  EXPECT_EQ(generations->frozen(), g);
}

}  // namespace
}  // namespace marvokel::capture
