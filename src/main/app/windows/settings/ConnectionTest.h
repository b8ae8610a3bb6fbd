#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <QObject>

#include "app/config/CloudConfig.h"

// The Cloud page's connection test: reaches the configured provider without
// uploading anything.
namespace marvokel::settings {

inline constexpr std::chrono::milliseconds kConnectionTestTimeout{15'000};

// S3 (any provider but "rest"): a signed HEAD on the bucket, which must answer 2xx.
// "rest": a HEAD on the REST upload URL, which must answer 2xx
// (else the status and the first line of any body). Nothing on success, else an English message. Blocking.
std::optional<std::string> test_cloud_connection(const config::CloudConfig& cloud);

// How long the connection test's outcome stays beside its button.
inline constexpr std::chrono::milliseconds kTestResultShown{3000};

// The connection test's blocking check of a cloud section: nothing, or an
// English failure message.
using ConnectionCheck = std::function<std::optional<std::string>(const config::CloudConfig&)>;

// The test as a task of the Cloud page: the check runs on the job pool, its
// outcome stays for a while, then the test is idle again. `changed` runs on
// the UI thread after each of those steps (the page draws the test again).
// UI thread only.
class ConnectionTestRun : public QObject {
 public:
  ConnectionTestRun(std::function<void()> changed, QObject* parent);

  // Checks `cloud` as it is now.
  void start_connection_test(const config::CloudConfig& cloud);
  // 0 idle, 1 testing, 2 succeeded, 3 failed.
  std::uint8_t test_state() const { return test_state_; }
  const std::optional<std::string>& test_error() const { return test_error_; }
  // Tests put a scripted check and a shorter or longer outcome in.
  void set_connection_check(ConnectionCheck check) { connection_check_ = std::move(check); }
  void set_test_result_shown(std::chrono::milliseconds shown) { test_result_shown_ = shown; }

 private:
  std::function<void()> changed_;
  std::uint8_t test_state_ = 0;
  std::optional<std::string> test_error_;
  ConnectionCheck connection_check_;
  std::chrono::milliseconds test_result_shown_ = kTestResultShown;
};

}  // namespace marvokel::settings
