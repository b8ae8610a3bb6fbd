// main() of a test program that holds several test groups (see
// marvokel_test in tests/CMakeLists.txt). A group is known by the source
// files its cases are written in. CTest discovers one group's cases by
// listing with the filter "marvokel-group=<name>"; any other filter works as
// in a plain GoogleTest program.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sched.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "support/LoggedErrors.h"
#include "support/ProgramEnd.h"

// "<group>=<source>,<source>;<group>=..." with sources relative to the
// project folder; written by the build next to this program.
extern const char* const marvokel_test_groups;

namespace {

constexpr std::string_view kGroupFilter = "marvokel-group=";

std::vector<std::string> split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  while (!text.empty()) {
    const auto end = text.find(separator);
    if (end != 0) parts.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return parts;
}

std::map<std::string, std::vector<std::string>> groups() {
  std::map<std::string, std::vector<std::string>> result;
  for (const auto& entry : split(marvokel_test_groups, ';')) {
    const auto equals = entry.find('=');
    if (equals == std::string::npos) continue;
    result[entry.substr(0, equals)] = split(std::string_view(entry).substr(equals + 1), ',');
  }
  return result;
}

// __FILE__ is absolute or relative to the build folder (ccache rewrites
// paths under its base folder), so compare whole trailing path components.
bool same_source(std::string_view file, std::string_view source) {
  if (file.size() < source.size() || file.substr(file.size() - source.size()) != source) return false;
  return file.size() == source.size() || file[file.size() - source.size() - 1] == '/';
}

// A case that needs a desktop of its own (see marvokel_test) gets one from
// CTest's "displays" resource: CTEST_RESOURCE_GROUP_<n> names the resource,
// CTEST_RESOURCE_GROUP_<n>_DISPLAYS says "id:<display number>,slots:1".
// False, with the reason written, when CTest handed out none.
bool take_own_display() {
  const char* wanted = std::getenv("MARVOKEL_TEST_OWN_DISPLAY");
  if (!wanted || std::string_view(wanted) != "1") return true;
  const char* count = std::getenv("CTEST_RESOURCE_GROUP_COUNT");
  for (int group = 0; count && group < std::atoi(count); ++group) {
    const std::string prefix = "CTEST_RESOURCE_GROUP_" + std::to_string(group);
    const char* type = std::getenv(prefix.c_str());
    const char* given = std::getenv((prefix + "_DISPLAYS").c_str());
    if (!type || std::string_view(type) != "displays" || !given) continue;
    std::string_view id = given;
    if (id.rfind("id:", 0) != 0) continue;
    id.remove_prefix(3);
    id = id.substr(0, id.find(','));
    ::setenv("DISPLAY", (":" + std::string(id)).c_str(), 1);
    return true;
  }
  std::fprintf(stderr,
               "this case needs a desktop of its own: run it through scripts/test, which hands them out\n");
  return false;
}

// A case that must run on one core (see marvokel_test) keeps the whole
// process to the first core it may use, as `taskset -c 0` would: done before
// any thread exists, so every thread and child inherits it. False, with the
// reason written, when the kernel refuses.
bool keep_to_one_core() {
  const char* wanted = std::getenv("MARVOKEL_TEST_ONE_CORE");
  if (!wanted || std::string_view(wanted) != "1") return true;
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (!CPU_ISSET(cpu, &allowed)) continue;
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(cpu, &one);
      if (::sched_setaffinity(0, sizeof one, &one) == 0) return true;
      break;
    }
  }
  std::perror("this case runs on one core, but the process cannot keep to one");
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (!keep_to_one_core()) return 2;
  if (!take_own_display()) return 2;
  ::testing::InitGoogleMock(&argc, argv);
  const std::string filter = GTEST_FLAG_GET(filter);
  if (filter.rfind(kGroupFilter, 0) == 0) {
    const std::string wanted = filter.substr(kGroupFilter.size());
    const auto all = groups();
    if (!all.contains(wanted)) {
      std::fprintf(stderr, "no test group %s in this program\n", wanted.c_str());
      return 2;
    }
    // Every case must belong to exactly one group, or CTest would lose it
    // (a case written in a header) or list it twice.
    std::string selected = "-*";
    bool first = true;
    int faults = 0;
    const auto* unit = ::testing::UnitTest::GetInstance();
    for (int s = 0; s < unit->total_test_suite_count(); ++s) {
      const auto* suite = unit->GetTestSuite(s);
      for (int t = 0; t < suite->total_test_count(); ++t) {
        const auto* info = suite->GetTestInfo(t);
        const std::string name = std::string(suite->name()) + "." + info->name();
        std::set<std::string> owners;
        for (const auto& [group, sources] : all) {
          for (const auto& source : sources) {
            if (same_source(info->file(), source)) owners.insert(group);
          }
        }
        if (owners.size() != 1) {
          std::fprintf(stderr, "%s (%s) belongs to %zu test groups\n", name.c_str(), info->file(), owners.size());
          ++faults;
        } else if (*owners.begin() == wanted) {
          selected = first ? name : selected + ":" + name;
          first = false;
        }
      }
    }
    if (faults > 0) return 2;
    GTEST_FLAG_SET(filter, selected);
  }
  marvokel::test::watch_logged_errors();
  const int result = RUN_ALL_TESTS();
  marvokel::test::run_program_end();
  return result;
}
