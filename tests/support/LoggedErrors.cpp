#include "support/LoggedErrors.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "common/log/Log.h"

namespace marvokel::test {
namespace {

std::atomic<int> allowances{0};
std::atomic<bool> case_allowance{false};

// Errors are logged from any thread; the listener reads them on the main one.
std::mutex unexpected_mutex;
std::vector<std::string> unexpected;  // guarded by unexpected_mutex

void note(log::Level level, std::string_view line) {
  if (level != log::Level::error || allowances.load() > 0 || case_allowance.load()) return;
  std::lock_guard lock(unexpected_mutex);
  unexpected.emplace_back(line);
}

class LoggedErrorCheck : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    case_allowance.store(false);
    std::lock_guard lock(unexpected_mutex);
    unexpected.clear();
  }

  // End events reach the listeners in reverse order, so this runs before the
  // result printer reports the case.
  void OnTestEnd(const ::testing::TestInfo&) override {
    std::vector<std::string> lines;
    {
      std::lock_guard lock(unexpected_mutex);
      lines.swap(unexpected);
    }
    if (lines.empty()) return;
    std::string text;
    for (const auto& line : lines) text += "\n  " + line;
    ADD_FAILURE() << "the case logged " << lines.size()
                  << " error(s) where none was expected (hold a test::AllowLoggedErrors where they are):" << text;
  }
};

}  // namespace

AllowLoggedErrors::AllowLoggedErrors() { allowances.fetch_add(1); }

AllowLoggedErrors::~AllowLoggedErrors() { allowances.fetch_sub(1); }

void AllowLoggedErrors::for_the_rest_of_this_case() { case_allowance.store(true); }

void watch_logged_errors() {
  log::set_observer(note);
  ::testing::UnitTest::GetInstance()->listeners().Append(new LoggedErrorCheck);
}

}  // namespace marvokel::test
