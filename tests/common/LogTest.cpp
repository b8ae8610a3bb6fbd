#include "common/log/Log.h"

#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/CommandOutput.h"
#include "support/LoggedErrors.h"
#include "support/StderrCapture.h"

namespace marvokel::log {
namespace {

// This test program again, running one of the disabled cases below; `environment`
// goes before it on the shell line. Gives the exit status and what it wrote to
// standard error (standard output when `output` is true).
test::CommandResult run_child_case(const std::string& environment, const std::string& name, bool output = false) {
  const auto self = std::filesystem::read_symlink("/proc/self/exe");
  const std::string redirect = output ? " 2>/dev/null" : " 2>&1 >/dev/null";
  const std::string suite = name.find('.') == std::string::npos ? "LogChild." : "";
  return test::command_output(environment + " '" + self.string() + "' --gtest_also_run_disabled_tests" +
                              " --gtest_filter=" + suite + name + redirect);
}

TEST(LogChild, DISABLED_WritesOneLineAtEachLevel) {
  test::AllowLoggedErrors allowed;
  debug("probe", "debug {}", 1);
  info("probe", "info {}", 2);
  warning("probe", "warning {}", 3);
  error("probe", "error {}", 4);
  write(Level::info, "a whole line");
}

TEST(LogChild, DISABLED_LogsAnErrorUnannounced) { error("probe", "went wrong: {}", "disk full"); }

TEST(LogChild, DISABLED_LogsAnErrorFromAnotherThreadUnannounced) {
  std::thread([] { error("probe", "went wrong on a worker"); }).join();
}

TEST(LogChild, DISABLED_LogsAnErrorItAllows) {
  test::AllowLoggedErrors allowed;
  error("probe", "went wrong: {}", "as the case wanted");
}

// Logs its error in the teardown, after the body has returned.
class LogChildTeardown : public ::testing::Test {
 protected:
  void TearDown() override { error("probe", "went wrong in the teardown"); }
};

TEST_F(LogChildTeardown, DISABLED_AllowsTheRestOfTheCase) { test::AllowLoggedErrors::for_the_rest_of_this_case(); }

TEST_F(LogChildTeardown, DISABLED_AllowsOnlyItsBody) { test::AllowLoggedErrors allowed; }

TEST(Log, MarvokelLogPicksTheLevelsThatAreShown) {
  const std::string debug_line = "[probe] debug 1\n";
  const std::string rest = "[probe] info 2\n[probe] warning 3\n[probe] error 4\na whole line\n";
  const std::map<std::string, std::string> cases{
      {"env -u MARVOKEL_LOG", rest},
      {"MARVOKEL_LOG=info", rest},
      {"MARVOKEL_LOG=nonsense", rest},
      {"MARVOKEL_LOG=debug", debug_line + rest},
      {"MARVOKEL_LOG=warning", "[probe] warning 3\n[probe] error 4\n"},
      {"MARVOKEL_LOG=error", "[probe] error 4\n"},
  };
  for (const auto& [environment, expected] : cases) {
    const auto run = run_child_case(environment, "DISABLED_WritesOneLineAtEachLevel");
    EXPECT_EQ(run.status, 0) << environment;
    EXPECT_EQ(run.out, expected) << environment;
  }
}

TEST(Log, ACaseFailsOnAnErrorLoggedOutsideAnAllowance) {
  for (const std::string name : {"DISABLED_LogsAnErrorUnannounced", "DISABLED_LogsAnErrorFromAnotherThreadUnannounced"}) {
    const auto run = run_child_case("env -u MARVOKEL_LOG", name, true);
    EXPECT_EQ(run.status, 1) << name;
    EXPECT_NE(run.out.find("where none was expected"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("[probe] went wrong"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("[  FAILED  ] LogChild." + name), std::string::npos) << run.out;
  }
  const auto allowed = run_child_case("env -u MARVOKEL_LOG", "DISABLED_LogsAnErrorItAllows", true);
  EXPECT_EQ(allowed.status, 0) << allowed.out;
  const auto rest = run_child_case("env -u MARVOKEL_LOG", "LogChildTeardown.DISABLED_AllowsTheRestOfTheCase", true);
  EXPECT_EQ(rest.status, 0) << rest.out;
  const auto body = run_child_case("env -u MARVOKEL_LOG", "LogChildTeardown.DISABLED_AllowsOnlyItsBody", true);
  EXPECT_EQ(body.status, 1) << body.out;
  EXPECT_NE(body.out.find("[probe] went wrong in the teardown"), std::string::npos) << body.out;
}

TEST(Log, LinesFromManyThreadsStayWhole) {
  constexpr int kThreads = 8;
  constexpr int kLines = 200;
  const std::string padding(300, 'x');
  test::StderrCapture captured;
  {
    std::vector<std::jthread> writers;
    for (int t = 0; t < kThreads; ++t) {
      writers.emplace_back([&, t] {
        for (int i = 0; i < kLines; ++i) info("thread-" + std::to_string(t), "line {} {}", i, padding);
      });
    }
  }
  std::istringstream lines(captured.text());
  const std::regex whole(R"(\[thread-(\d)\] line (\d+) x{300})");
  std::map<int, int> next_of;  // each thread's lines arrive in its own order
  int count = 0;
  for (std::string line; std::getline(lines, line);) {
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(line, parts, whole)) << line;
    const int thread = std::stoi(parts[1]);
    EXPECT_EQ(std::stoi(parts[2]), next_of[thread]++);
    ++count;
  }
  EXPECT_EQ(count, kThreads * kLines);
}

}  // namespace
}  // namespace marvokel::log
