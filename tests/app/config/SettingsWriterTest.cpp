#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/config/SaveChannel.h"
#include "app/config/SettingsConfig.h"
#include "app/config/SettingsHandle.h"
#include "app/config/SettingsStore.h"
#include "app/config/SettingsWriter.h"
#include "common/files/FileIo.h"
#include "support/LoggedErrors.h"
#include "support/ScopedEnv.h"
#include "support/TempTree.h"

namespace marvokel::config {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using marvokel::test::ScopedEnv;
using marvokel::test::TempTree;

constexpr auto kDeadline = 10s;

// Wraps the real save and records every attempt the writer makes.
class SaveProbe {
 public:
  struct Attempt {
    Clock::time_point at;
    bool ok;
  };

  SaveFunction function() {
    return [this](const SettingsConfig& r, const CredentialCache& c, const MasterKeySource& k,
                  const fs::path& p) {
      if (before_save) before_save();
      auto result = SettingsConfig::save(r, c, k, p);
      {
        std::lock_guard lock(mutex_);
        attempts_.push_back({Clock::now(), result.has_value()});
      }
      cv_.notify_all();
      return result;
    };
  }

  // Waits until `count` attempts were made; false when the wait timed out.
  bool wait_for(std::size_t count, Clock::duration timeout = kDeadline) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, timeout, [&] { return attempts_.size() >= count; });
  }

  std::vector<Attempt> attempts() {
    std::lock_guard lock(mutex_);
    return attempts_;
  }

  std::function<void()> before_save;

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<Attempt> attempts_;
};

class SettingsWriter : public ::testing::Test {
 protected:
  TempTree tmp;
  ScopedEnv config_dir_env{"MARVOKEL_CONFIG_DIR", tmp.root().string()};
  fs::path config = tmp.root() / "config.json";
  SaveProbe probe;

  SettingsHandle load(std::chrono::milliseconds quiet_period = kSaveQuietPeriod) {
    auto handle = SettingsConfig::load(WriterOptions{quiet_period, probe.function()});
    if (!handle) throw std::runtime_error(handle.error());
    return std::move(*handle);
  }

  // The writer holds the save lock across a whole round of writes, so taking
  // it waits until the round, bookkeeping included, is over.
  static void wait_for_writer(const SettingsHandle& handle) { std::lock_guard barrier(*handle.save_lock()); }

  SettingsConfig on_disk() {
    auto bytes = files::read_file(config);
    EXPECT_TRUE(bytes);
    auto record = SettingsConfig::deserialize(bytes ? *bytes : "");
    EXPECT_TRUE(record);
    return record ? *record : SettingsConfig{};
  }
};

TEST(SaveChannelTest, OneReceiveTakesEveryWaitingMessageAndCloseEndsTheReceiver) {
  SaveChannel channel;
  for (int i = 0; i < 10; ++i) channel.send();
  EXPECT_TRUE(channel.receive());
  // Nothing left: the ten messages cost one wait, not ten.
  EXPECT_FALSE(channel.receive_within(0ms));
  channel.send();
  channel.close();
  EXPECT_TRUE(channel.receive());  // sent before the close
  EXPECT_FALSE(channel.receive());
  EXPECT_FALSE(channel.receive_within(1h));  // returns at once once closed
}

TEST_F(SettingsWriter, BurstOfChangesIsWrittenOnceAfterItGoesQuiet) {
  ASSERT_TRUE(files::write_new_file(config, "{}"));  // no save at load
  auto handle = load();
  auto store = handle.store();
  Clock::time_point last_change;
  for (int i = 1; i <= 3; ++i) {
    last_change = Clock::now();  // taken before the writer can hear of the change
    store->update([i](SettingsConfig& s) { s.history.max_items = i; });
    if (i < 3) std::this_thread::sleep_for(50ms);  // the burst's own pace
  }
  ASSERT_TRUE(probe.wait_for(1));
  EXPECT_GE(probe.attempts().back().at - last_change, kSaveQuietPeriod);
  EXPECT_FALSE(probe.wait_for(2, 3 * kSaveQuietPeriod));
  wait_for_writer(handle);
  EXPECT_EQ(on_disk().history.max_items, 3);
  EXPECT_EQ(store->changes(), 3u);
  EXPECT_EQ(store->saved(), 3u);
}

TEST_F(SettingsWriter, ChangeDuringAWriteIsWrittenRightAfterIt) {
  ASSERT_TRUE(files::write_new_file(config, "{}"));  // no save at load
  // A long quiet period, so that "no second quiet period" is plain to see.
  constexpr std::chrono::milliseconds kQuiet = 2s;
  auto handle = load(kQuiet);
  auto store = handle.store();
  bool changed_during_write = false;
  probe.before_save = [&] {
    if (std::exchange(changed_during_write, true)) return;
    store->update([](SettingsConfig& s) { s.appearance.theme = "second"; });
  };
  store->update([](SettingsConfig& s) { s.appearance.mode = "light"; });
  ASSERT_TRUE(probe.wait_for(2));
  wait_for_writer(handle);
  const auto attempts = probe.attempts();
  // The second write follows at once, without a further quiet period.
  EXPECT_LT(attempts[1].at - attempts[0].at, kQuiet);
  EXPECT_EQ(on_disk().appearance, (Appearance{"light", "second"}));
  EXPECT_EQ(store->saved(), 2u);
}

TEST_F(SettingsWriter, FailedWritesAreLoggedPerAttemptAndTheQuitFlushTriesAgain) {
  marvokel::test::AllowLoggedErrors expected_errors;
  struct Case {
    const char* name;
    bool needs_non_root;
    std::function<void(const fs::path&)> block;
    std::function<void(const fs::path&)> unblock;
  };
  const Case cases[] = {
      {"temporary file blocked", false,
       [](const fs::path& d) { fs::create_directory(d / "config.json.tmp"); },
       [](const fs::path& d) { fs::remove(d / "config.json.tmp"); }},
      {"read-only folder", true,
       [](const fs::path& d) { fs::permissions(d, fs::perms::owner_read | fs::perms::owner_exec); },
       [](const fs::path& d) { fs::permissions(d, fs::perms::owner_all); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needs_non_root && ::geteuid() == 0) continue;  // permission bits do not bind root
    TempTree dir;
    ScopedEnv env{"MARVOKEL_CONFIG_DIR", dir.root().string()};
    ASSERT_TRUE(files::write_new_file(dir.root() / "config.json", "{}"));
    SaveProbe local;
    auto loaded = SettingsConfig::load(WriterOptions{kSaveQuietPeriod, local.function()});
    ASSERT_TRUE(loaded) << loaded.error();
    auto store = loaded->store();
    c.block(dir.root());

    ::testing::internal::CaptureStderr();
    store->update([](SettingsConfig& s) { s.onboarding.completed = true; });
    ASSERT_TRUE(local.wait_for(1));
    EXPECT_FALSE(local.attempts()[0].ok);
    // No retry until the next change.
    EXPECT_FALSE(local.wait_for(2, 3 * kSaveQuietPeriod));
    store->update([](SettingsConfig& s) { s.onboarding.skipped = true; });
    ASSERT_TRUE(local.wait_for(2));
    EXPECT_FALSE(local.attempts()[1].ok);
    store->flush(*loaded);  // still blocked: one more line
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[settings] failed to save config\n"
                                                            "[settings] failed to save config\n"
                                                            "[settings] failed to save config\n");
    EXPECT_NE(store->saved(), store->changes());

    c.unblock(dir.root());
    store->flush(*loaded);
    EXPECT_EQ(store->saved(), store->changes());
    auto bytes = files::read_file(dir.root() / "config.json");
    ASSERT_TRUE(bytes);
    auto record = SettingsConfig::deserialize(*bytes);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->onboarding, (OnboardingConfig{true, true}));
  }
}

TEST_F(SettingsWriter, DroppingTheHandleWritesWhatIsStillPending) {
  ASSERT_TRUE(files::write_new_file(config, "{}"));
  {
    auto handle = load();
    handle.store()->update([](SettingsConfig& s) { s.storage.screenshots_path = "/shots"; });
  }
  EXPECT_EQ(on_disk().storage.screenshots_path, "/shots");
}

TEST_F(SettingsWriter, RecordWithANonFiniteNumberNeverReplacesTheFile) {
  marvokel::test::AllowLoggedErrors expected_errors;
  ASSERT_TRUE(files::write_new_file(config, R"({"history": {"maxItems": 7}})"));
  auto handle = load();
  auto store = handle.store();
  store->update([](SettingsConfig& s) { s.editor.stroke_width = std::numeric_limits<double>::quiet_NaN(); });
  ::testing::internal::CaptureStderr();
  store->flush(handle);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[settings] failed to save config\n");
  EXPECT_NE(store->saved(), store->changes());
  EXPECT_EQ(on_disk().history.max_items, 7);

  store->update([](SettingsConfig& s) { s.editor.stroke_width = 4; });
  store->flush(handle);
  EXPECT_EQ(store->saved(), store->changes());
  EXPECT_EQ(on_disk().editor.stroke_width, 4);
}

TEST_F(SettingsWriter, FlushWithNothingPendingDoesNotWrite) {
  ASSERT_TRUE(files::write_new_file(config, "{ }"));
  auto handle = load();
  handle.store()->flush(handle);
  auto bytes = files::read_file(config);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(*bytes, "{ }");
}

}  // namespace
}  // namespace marvokel::config
